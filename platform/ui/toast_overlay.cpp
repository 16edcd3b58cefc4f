/*
 * Stacks a transparent layer over the application's widget and puts one toast at a time on it.
 * showToast() creates the toast as a child of the layer, and the event filter shows or hides the
 * layer as widget children come and go. Replacement and expiry both hide the toast at once and
 * delete it later, so the layer follows at the actual deletion.
 */
#include "ui/toast_overlay.h"

#include "kit/time.h"
#include "ui/screen_scale.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One line of text on a dark rounded plate.
class Toast : public QWidget {
  public:
    Toast(QString text, QFont font, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), font_(std::move(font)) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {int(std::ceil(m.horizontalAdvance(text_) + 2 * w(40))),
                int(std::ceil(m.height() + 2 * w(18)))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        const QRectF box(rect());
        // A radius of half the height makes both ends semicircles.
        plate.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(plate, QColor(0, 0, 0, 0xCC));
        p.setFont(font_);
        p.setPen(Qt::white);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(box, text_, option);
    }

  private:
    QString text_;
    QFont font_;
};

}  // namespace

ToastOverlay::ToastOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), layer_(new QWidget(this)) {
    setFocusPolicy(Qt::NoFocus);
    if (child_) child_->setParent(this);
    layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer_->setAttribute(Qt::WA_NoSystemBackground);
    layer_->setFocusPolicy(Qt::NoFocus);
    // The child was given its parent after the layer was created and so lies above it until this
    // call.
    layer_->raise();
    layer_->hide();
    layer_->installEventFilter(this);
}

// The search begins at the parent: an overlay passed in does not find itself, only one further
// out.
ToastOverlay* ToastOverlay::around(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<ToastOverlay*>(w)) return overlay;
    }
    return nullptr;
}

void ToastOverlay::showToast(const QString& text, qint64 ms, const QFont& font) {
    if (toast_) {
        toast_->hide();
        toast_->deleteLater();
    }
    auto* toast = new Toast(text, font, layer_);
    toast_ = toast;
    placeToast();
    toast->show();
    kit::singleShot(ms, toast, [this, toast] {
        // A replaced toast's timer may still fire, and must not clear the pointer to its
        // successor. The repeated deleteLater() is harmless.
        if (toast_ == toast) toast_.clear();
        toast->hide();
        toast->deleteLater();
    });
}

QString ToastOverlay::toastText() const {
    auto* toast = static_cast<Toast*>(toast_.data());
    // isHidden() reflects the toast's own hide(), so the text is still reported while the window
    // around it is not visible.
    return toast && !toast->isHidden() ? toast->text() : QString();
}

void ToastOverlay::placeToast() {
    if (!toast_) return;
    const QSize hint = toast_->sizeHint();
    const int width = std::min(hint.width(), std::max(0, this->width() - int(w(80))));
    // Low in the window, clear of the player's controls and the pages' last rows alike.
    const int bottom = int(std::lround(height() * 0.86));
    // The overlay's coordinates serve for the toast because the layer fills the overlay from its
    // origin. At a height of 720 the bottom is at 619, and a toast 60 high starts at 559.
    toast_->setGeometry((this->width() - width) / 2, bottom - hint.height(), width, hint.height());
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == layer_ && event->type() == QEvent::ChildAdded) {
        // Qt may send this while the child is still being constructed, so nothing beyond its
        // widget flag is asked.
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) layer_->show();
    } else if (watched == layer_ && event->type() == QEvent::ChildRemoved) {
        const QObject* gone = static_cast<QChildEvent*>(event)->child();
        // The departing child is left out explicitly. When a toast has been replaced, its
        // successor is already among the children and keeps the layer shown.
        const bool empty =
            std::none_of(layer_->children().cbegin(), layer_->children().cend(),
                         [gone](const QObject* c) { return c != gone && c->isWidgetType(); });
        if (empty) layer_->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastOverlay::resizeEvent(QResizeEvent*) {
    if (child_) child_->setGeometry(rect());
    layer_->setGeometry(rect());
    placeToast();
}

}  // namespace ui
