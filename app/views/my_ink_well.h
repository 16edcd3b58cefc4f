#pragma once
// The program's tap-and-focus area: a view that carries a focus node (its owner's, or one of its
// own), runs onTap on a click or on the activate keys, reports focus changes, and draws the
// faint overlays of a tappable area (hover tint, press highlight, focus overlay) that its owner
// asks for. Cards and buttons derive from it and paint their own contents.

#include "ui/focus/focusable_widget.h"

#include <functional>

class MyInkWell : public ui::FocusableWidget {
    Q_OBJECT
  public:
    struct Overlays {
        bool focus = true;  // the default focus overlay while the node has the focus
        bool hover = true;
        bool press = true;
    };

    // node: kept by the owner so a rebuilt view keeps the focus; nullptr makes one of its own.
    explicit MyInkWell(ui::FocusNode* node = nullptr, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    void setOnFocusChange(std::function<void(bool)> fn) { onFocusChange_ = std::move(fn); }
    void setOverlays(Overlays overlays) { overlays_ = overlays; }
    // Where the overlays are drawn (widget coordinates, before the paint scale) and their corners.
    void setOverlayShape(const QRectF& rect, double radius);

    bool hovered() const { return hovered_; }
    void tap();

  protected:
    void onFocusChanged(bool focused) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Draws the overlays the area shows now; subclasses call it after their contents.
    void paintOverlays(QPainter& p) const;

  private:
    std::function<void()> onTap_;
    std::function<void(bool)> onFocusChange_;
    Overlays overlays_;
    QRectF overlayRect_;
    double overlayRadius_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
};
