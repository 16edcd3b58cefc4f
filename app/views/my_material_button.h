#pragma once
// The flat button the home top bar builds its buttons from: a face of white at 10 % opacity, gold
// while its node has the focus, the pressed gold over it while a press is held; no elevation, no
// padding, no clipping, no autofocus. The content is the caller's view, laid over the whole
// button (it draws its own focus look from the caller's state); the button takes the clicks.
//
// A press (a click, or the activate key while focused) runs onPressed; the start and the end of
// a press's highlight run onHighlightChanged with the new state.

#include "ui/focus/focusable_widget.h"

#include <QPainterPath>
#include <QPointer>
#include <functional>

// The outline of a button, in logical pixels of the button's own rectangle.
struct ButtonShape {
    enum class Kind { Rectangle, RoundedRectangle, Stadium, Circle };
    Kind kind = Kind::Rectangle;
    double radius = 0;  // RoundedRectangle only

    static ButtonShape rectangle() { return {}; }
    static ButtonShape rounded(double radius) { return {Kind::RoundedRectangle, radius}; }
    // Rounded ends: a radius of half the shorter side.
    static ButtonShape stadium() { return {Kind::Stadium, 0}; }
    static ButtonShape circle() { return {Kind::Circle, 0}; }

    QPainterPath path(const QRectF& rect) const;
};

class MyMaterialButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    // The button takes content as its child (content may be null); node stays its owner's.
    MyMaterialButton(QWidget* content, ui::FocusNode* node,
                     std::function<void(bool highlighted)> onHighlightChanged,
                     std::function<void()> onPressed, ButtonShape shape = ButtonShape::rectangle(),
                     QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool isHighlighted() const { return highlighted_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void setHighlighted(bool highlighted);

    QPointer<QWidget> content_;
    std::function<void(bool)> onHighlightChanged_;
    std::function<void()> onPressed_;
    ButtonShape shape_;
    bool highlighted_ = false;
};
