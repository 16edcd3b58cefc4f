#include "ui/paint_cache.h"

#include <QPainter>
#include <QWidget>

namespace ui {

void PaintCache::paint(QPainter& p, const QWidget* widget, Key key,
                       const std::function<void(QPainter&)>& draw, bool cacheable) {
    if (!cacheable) {
        ++draws_;
        p.save();
        draw(p);
        p.restore();
        return;
    }
    const qreal dpr = widget->devicePixelRatioF();
    const QSize device = (QSizeF(widget->size()) * dpr).toSize();
    if (device.isEmpty()) return;
    if (!valid_ || key != key_ || pixels_.size() != device || pixels_.devicePixelRatio() != dpr) {
        if (pixels_.size() != device) pixels_ = QPixmap(device);
        pixels_.setDevicePixelRatio(dpr);
        pixels_.fill(Qt::transparent);
        QPainter cp(&pixels_);
        ++draws_;
        draw(cp);
        key_ = std::move(key);
        valid_ = true;
    }
    p.drawPixmap(QPointF(0, 0), pixels_);
}

void PaintCache::clear() {
    pixels_ = QPixmap();
    valid_ = false;
}

}  // namespace ui
