/*
 * Paints a shaped, flat button beneath a child content view and routes its press action through a
 * focus node owned by someone else. The left mouse button drives the highlight through
 * setHighlighted, which repaints and reports the change; running the action is left to the node's
 * onActivate. ButtonShape builds the outline afresh for each paint, so it follows the current
 * size.
 */
#include "views/my_material_button.h"

#include "views/view_style.h"

#include <QMouseEvent>
#include <QPainter>

QPainterPath ButtonShape::path(const QRectF& rect) const {
    QPainterPath p;
    switch (kind) {
        case Kind::Rectangle:
            p.addRect(rect);
            break;
        case Kind::RoundedRectangle: {
            // Capped at half the shorter side: radius 50 on a 200 x 60 button becomes 30, the same
            // ends a stadium has.
            const double r = qMin(radius, qMin(rect.width(), rect.height()) / 2.0);
            p.addRoundedRect(rect, r, r);
            break;
        }
        case Kind::Stadium: {
            const double r = qMin(rect.width(), rect.height()) / 2.0;
            p.addRoundedRect(rect, r, r);
            break;
        }
        case Kind::Circle: {
            const double d = qMin(rect.width(), rect.height());
            // The circle is centred on the shorter side's diameter: in 100 x 60 it is 60 wide and
            // runs from x = 20 to 80.
            p.addEllipse(QRectF(rect.center() - QPointF(d / 2, d / 2), QSizeF(d, d)));
            break;
        }
    }
    return p;
}

MyMaterialButton::MyMaterialButton(QWidget* content, ui::FocusNode* node,
                                   std::function<void(bool)> onHighlightChanged,
                                   std::function<void()> onPressed, ButtonShape shape,
                                   QWidget* parent)
    : ui::FocusableWidget(node, parent),
      content_(content),
      onHighlightChanged_(std::move(onHighlightChanged)),
      onPressed_(std::move(onPressed)),
      shape_(shape) {
    // The press action is the node's activation, for keys and clicks alike. The node belongs to
    // its owner, who may hand it to another button later: the newest button sets the action.
    if (node) {
        // The node can outlive this button, so the action holds a guarded pointer and does nothing
        // once the button is gone.
        QPointer<MyMaterialButton> self = this;
        node->onActivate = [self] {
            if (self && self->onPressed_) self->onPressed_();
        };
    }
    if (content_) {
        content_->setParent(this);
        content_->setFocusPolicy(Qt::NoFocus);
        // Without this the content, which covers the whole face, would receive the clicks instead
        // of the button.
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        content_->setGeometry(rect());
        content_->show();
    }
}

QSize MyMaterialButton::sizeHint() const {
    // No padding: as large as the content.
    return content_ ? content_->sizeHint() : QSize(0, 0);
}

void MyMaterialButton::resizeEvent(QResizeEvent* event) {
    ui::FocusableWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
}

void MyMaterialButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath face = shape_.path(QRectF(rect()));
    painter.fillPath(face, QColor::fromRgba(isFocused() ? views::kGold : views::kRestFill));
    if (highlighted_) painter.fillPath(face, QColor::fromRgba(views::kGoldPressed));
}

void MyMaterialButton::setHighlighted(bool highlighted) {
    // Only a real change is reported, so a left release with no highlight before it stays silent.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
    if (onHighlightChanged_) onHighlightChanged_(highlighted);
}

void MyMaterialButton::mousePressEvent(QMouseEvent* event) {
    ui::FocusableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) setHighlighted(true);
}

void MyMaterialButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setHighlighted(false);
    // Acoustic and haptic press feedback belong to devices the desktop has none of.
    ui::FocusableWidget::mouseReleaseEvent(event);
}
