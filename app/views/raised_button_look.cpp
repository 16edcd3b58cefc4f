/*
 * Paints a button's rounded face with an optional shadow built from two translucent shapes, and
 * makes the scaled label font.
 */
#include "views/raised_button_look.h"

#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>

namespace button_look {

void paint(QPainter& painter, const QRectF& face, double radius, const QColor& fill, bool raised) {
    // A 200 x 40 face asked for radius 50 gets 20, a pill.
    const double r = qMin(radius, qMin(face.width(), face.height()) / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The shadow goes down first, so the face covers all but its rim.
    if (raised) {
        // Elevation 2: a tight shadow a little below the face.
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(face.translated(0, 2), r, r);
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(face.adjusted(-0.5, 0, 0.5, 1.0), r, r);
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(face, r, r);
    painter.restore();
}

QFont uiFont(double designSize) {
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(ui::fontPixelSize(designSize));
    return font;
}

}  // namespace button_look
