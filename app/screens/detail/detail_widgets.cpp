/*
 * Paints the detail page's controls: a line of elided text, a button face that can grow under the
 * focus, and a picture from the network. A button grows in one of two ways. Without a box its
 * drawing is enlarged through the paint scale; once setBox has given it a valid one, the widget's
 * own geometry grows instead and the paint scale stays at 1. A picture starts loading at its first
 * resize to a usable width and repaints when the image is ready.
 */
#include "screens/detail/detail_widgets.h"

#include "tools/global_storage.h"
#include "views/view_style.h"

#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainterPath>

namespace detail {

void drawText(QPainter& p, const QRectF& box, const QString& text, double designSize,
              const QColor& colour, Qt::Alignment align, Qt::LayoutDirection direction) {
    p.save();
    const QFont font = views::uiFont(designSize);
    p.setFont(font);
    p.setPen(colour);
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Resolved from the full text before the cut, since the elided string may have lost the
    // characters that decide the direction.
    const Qt::LayoutDirection own = ui::resolveDirection(shown, direction);
    shown = QFontMetricsF(font).elidedText(shown, Qt::ElideRight, box.width());
    p.setClipRect(box, Qt::IntersectClip);
    ui::drawText(p, box, shown, align, own);
    p.restore();
}

FaceButton::FaceButton(ui::FocusNode* node, Look look, Content content,
                       std::function<void()> onPress, QWidget* parent)
    : MyInkWell(node, parent), look_(look), content_(std::move(content)) {
    setOverlays({false, true, false});
    setOnTap(std::move(onPress));
    // The node may already hold the focus when a button is built on it, and then no focus change
    // follows to set the scale.
    setPaintScale(isFocused() ? look_.focusScale : 1.0);
}

void FaceButton::onFocusChanged(bool focused) {
    if (grows())
        applyBox();
    else
        setPaintScale(focused ? look_.focusScale : 1.0);
    MyInkWell::onFocusChanged(focused);
}

void FaceButton::setBox(const QRect& box) {
    box_ = box;
    // The widget itself takes the grown box: its node's rectangle is what is drawn.
    setPaintScale(1.0);
    applyBox();
}

void FaceButton::applyBox() {
    if (!isFocused()) {
        setGeometry(box_);
        return;
    }
    // A box of 240 x 130 at scale 1.2 becomes 288 x 156 about the same centre: 24 more on the left
    // and right, 13 more above and below.
    const double s = look_.focusScale;
    const QRectF b(box_);
    const QPointF c = b.center();
    setGeometry(
        QRectF(c.x() - b.width() * s / 2, c.y() - b.height() * s / 2, b.width() * s, b.height() * s)
            .toAlignedRect());
    // Siblings created later would otherwise be painted over the grown edges.
    raise();
}

void FaceButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) held_ = true;
    MyInkWell::mousePressEvent(event);
}

void FaceButton::mouseReleaseEvent(QMouseEvent* event) {
    held_ = false;
    MyInkWell::mouseReleaseEvent(event);
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = isFocused();
    const double s = focused ? look_.focusScale : 1.0;
    // The face is laid out at the size of its box and drawn s times larger about its centre;
    // a growing button's widget is already the grown box, so nothing of the face is cut.
    const QSizeF base = grows() ? QSizeF(box_.size()) : QSizeF(size());
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(s, s);
    const QRectF box(-base.width() / 2, -base.height() / 2, base.width(), base.height());
    QPainterPath face;
    const double r = ui::w(look_.radius);
    face.addRoundedRect(box, r, r);
    p.fillPath(face, QColor::fromRgba(focused ? look_.focus : look_.rest));
    // Laid over the rest or focus fill, so a translucent colour tints it; alpha 0 turns the effect
    // off.
    if (held_ && qAlpha(look_.pressed) > 0) p.fillPath(face, QColor::fromRgba(look_.pressed));
    if (content_) content_(p, box, focused);
    // The painter is still moved and scaled here, so the overlays take the face's centred box, not
    // the widget's rectangle.
    setOverlayShape(box, r);
    paintOverlays(p);
}

Picture::Picture(const std::optional<QString>& url, bool circle, QWidget* parent, bool diskCache)
    : QWidget(parent), url_(url), circle_(circle), diskCache_(diskCache), image_(this) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&image_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
}

void Picture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a new width starts a load; a change of height just stretches the image already there.
    if (!isHttpAddress(url_) || width() == loadedWidth_ || width() <= 0) return;
    loadedWidth_ = width();
    image_.load(*url_, width(), ui::NetworkImage::Fit::Width, diskCache_);
}

void Picture::paintEvent(QPaintEvent*) {
    const QImage& image = image_.hasImage() ? image_.image() : fallback_;
    if (image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (circle_) {
        views::drawRoundPicture(p, box, image, views::ImageFit::Fill);
    } else {
        views::drawPicture(p, box, ui::w(10), image, views::ImageFit::Fill);
    }
}

}  // namespace detail
