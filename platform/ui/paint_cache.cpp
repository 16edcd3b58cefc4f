#include "ui/paint_cache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace ui {

namespace {
QSize deviceSize(const QWidget* widget) {
    return (QSizeF(widget->size()) * widget->devicePixelRatioF()).toSize();
}

// A device that keeps what is drawn rather than pixels (a picture, a document, a recording) is
// given the drawing itself: a copy of the pixels would lose its text and shapes.
bool recordsDrawing(const QPainter& p) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine) return false;
    const QPaintEngine::Type type = engine->type();
    return type == QPaintEngine::Picture || type == QPaintEngine::Pdf ||
           type == QPaintEngine::SVG || type >= QPaintEngine::User;
}
}  // namespace

void PaintCache::paint(QPainter& p, const QWidget* widget, Key key,
                       const std::function<void(QPainter&)>& draw, bool cacheable) {
    if (!cacheable || recordsDrawing(p)) {
        ++draws_;
        p.save();
        draw(p);
        p.restore();
        return;
    }
    if (deviceSize(widget).isEmpty()) return;
    fill(widget, std::move(key), draw);
    p.drawPixmap(QPointF(0, 0), pixels_);
}

bool PaintCache::fill(const QWidget* widget, Key key, const std::function<void(QPainter&)>& draw) {
    const qreal dpr = widget->devicePixelRatioF();
    const QSize device = deviceSize(widget);
    if (device.isEmpty()) return false;
    if (valid_ && key == key_ && pixels_.size() == device && pixels_.devicePixelRatio() == dpr)
        return false;
    if (pixels_.size() != device) pixels_ = QPixmap(device);
    pixels_.setDevicePixelRatio(dpr);
    pixels_.fill(Qt::transparent);
    QPainter cp(&pixels_);
    ++draws_;
    draw(cp);
    key_ = std::move(key);
    valid_ = true;
    return true;
}

void PaintCache::clear() {
    pixels_ = QPixmap();
    valid_ = false;
}

}  // namespace ui
