#pragma once
// A focusable area that paints itself from its node's state: the account pages' fields, mode
// buttons and items. A click or the activate key runs the press action; focus changes are
// reported to onFocus (gains that only restore the focus included, as the fields' borders follow
// them either way).

#include "ui/focus/focusable_widget.h"

#include <QPainter>
#include <functional>

class PaintedButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    using Paint = std::function<void(QPainter& p, const QRectF& box, bool focused)>;

    PaintedButton(ui::FocusNode* node, Paint paint, std::function<void()> onPressed,
                  QWidget* parent = nullptr);

    // A disabled button keeps its node but neither takes the focus nor runs its action.
    void setEnabledState(bool enabled);
    bool enabledState() const { return enabled_; }
    std::function<void(bool focused)> onFocus;
    void press();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void onFocusChanged(bool focused) override;

  private:
    Paint paint_;
    std::function<void()> onPressed_;
    bool enabled_ = true;
};
