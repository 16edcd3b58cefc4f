/*
 * Chooses the band for a describe text and fills it with a vertical gradient, or draws nothing
 * when the text is missing or empty.
 */
#include "views/destrip_decoration.h"

#include "ui/screen_scale.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace views {

DestripDecoration getDestripDecoration(const std::optional<QString>& describe) {
    if (!describe || describe->isEmpty()) return {};
    return DestripDecoration{true, 20, 0xCC000000, 0x00000000};
}

void paintDecoration(QPainter& p, const QRectF& rect, const DestripDecoration& d) {
    if (!d.paints || rect.isEmpty()) return;
    // The radius is held to the height and half the width, so the corner arcs cannot overlap: at
    // scale 1 a band 8 high gets 8 instead of 20.
    const double r = std::min({ui::w(d.bottomRadius), rect.height(), rect.width() / 2});
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    // Negative sweeps run clockwise, from the right edge down to the bottom.
    path.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), -90, -90);
    path.closeSubpath();
    QLinearGradient g(rect.bottomLeft(), rect.topLeft());
    g.setColorAt(0, QColor::fromRgba(d.bottomColor));
    g.setColorAt(1, QColor::fromRgba(d.topColor));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, g);
    p.restore();
}

}  // namespace views
