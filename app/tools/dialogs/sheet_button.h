#pragma once
// The wide button of the language chooser and the description sheet: a raised face in 0xFFD3C783
// with corner radius 30, 0xFFFEBE09 while it has the focus or is pressed, its white label (34
// units) centred. As tall as the label needs, at least the toolkit's minimum; it reserves the
// toolkit's 48-pixel tap target, so two short buttons one under the other keep a little gap.
// With autofocus it takes the focus after its first frame.

#include "ui/focus/focusable_widget.h"

#include <functional>

class SheetButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    static constexpr int kTapTarget = 48;

    SheetButton(QString label, bool autofocus, std::function<void()> onPressed,
                QWidget* parent = nullptr);

    QString label() const { return label_; }
    // The height the button takes in its column (the tap target included).
    int slotHeight() const;
    // The visible face inside the widget.
    QRectF face() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int faceHeight() const;

    QString label_;
    std::function<void()> onPressed_;
    bool pressed_ = false;
};
