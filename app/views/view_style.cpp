/*
 * Painting helpers that take sizes either in design units, scaled here through ui::w, ui::h and
 * ui::fontPixelSize, or as boxes already in the painter's coordinates. The small helpers build on
 * each other: a framed poster is a cropped picture, then the focus frame, then the badge, and a
 * cropped round picture goes through the same crop as a card. Helpers that change the clip, pen,
 * brush or render hints restore the painter before they return; drawTextLine leaves its font and
 * pen set.
 */
#include "views/view_style.h"

#include "views/asset_file.h"

#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

namespace views {

void fillBackground(QWidget* widget, QRgb colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
}

QFont uiFont(double designSize) {
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(ui::fontPixelSize(designSize));
    return font;
}

double uiLineHeight(double designSize) {
    return QFontMetricsF(uiFont(designSize)).height();
}

void drawLine(QPainter& p, const QRectF& box, const QString& text, double designSize,
              Qt::Alignment align, bool elide, Qt::LayoutDirection direction) {
    p.save();
    const QFont font = uiFont(designSize);
    p.setFont(font);
    p.setPen(Qt::white);
    // A line break becomes a space, so the text stays on one line. The direction is resolved from
    // the whole text, before the ellipsis cut can remove characters.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const Qt::LayoutDirection own = ui::resolveDirection(shown, direction);
    if (elide) shown = QFontMetricsF(font).elidedText(shown, Qt::ElideRight, box.width());
    p.setClipRect(box, Qt::IntersectClip);
    ui::drawText(p, box, shown, align, own);
    p.restore();
}

void drawPicture(QPainter& p, const QRectF& box, double radius, const QImage& image, ImageFit fit) {
    // An empty box must stop here: its scale could be 0, and the crop below divides by it.
    if (image.isNull() || box.isEmpty()) return;
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF source(QPointF(0, 0), QSizeF(image.size()));
    if (fit == ImageFit::Cover) {
        // Cover takes the larger scale and crops the overflow equally on both sides. A 600 x 600
        // image in a 300 x 400 box gives scales 0.5 and 0.667; at 0.667 the box shows 450 x 600 of
        // the image, starting at x = 75.
        const double sx = box.width() / source.width(), sy = box.height() / source.height();
        const double s = std::max(sx, sy);
        const QSizeF used(box.width() / s, box.height() / s);
        source = QRectF(
            QPointF((source.width() - used.width()) / 2, (source.height() - used.height()) / 2),
            used);
    }
    p.drawImage(box, image, source);
    p.restore();
}

void drawRoundPicture(QPainter& p, const QRectF& box, const QImage& image, ImageFit fit,
                      const QColor& ground) {
    p.save();
    QPainterPath clip;
    clip.addEllipse(box);
    p.setClipPath(clip);
    if (ground.alpha() > 0) p.fillPath(clip, ground);
    if (fit == ImageFit::Cover) {
        // Radius 0 adds only a rectangular clip, which is intersected with the ellipse, so the
        // picture stays round.
        drawPicture(p, box, 0, image, fit);
    } else if (!image.isNull()) {
        p.drawImage(box, image);
    }
    p.restore();
}

QRect scaledRect(const QRectF& r) {
    return ui::edgeRect(ui::w(r.x()), ui::h(r.y()), ui::w(r.width()), ui::h(r.height()));
}

void fillRounded(QPainter& p, const QRectF& box, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, colour);
}

void drawTextLine(QPainter& p, const QRectF& box, const QString& text, double designSize,
                  const QColor& colour, Qt::Alignment align, Qt::LayoutDirection direction) {
    // The font goes in first because the cut below is measured with p.font().
    p.setFont(uiFont(designSize));
    p.setPen(colour);
    ui::drawText(p, box, QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, box.width()),
                 align, ui::resolveDirection(text, direction));
}

void drawFrame(QPainter& p, const QRectF& rect, double width, double radius, bool focused) {
    if (!focused) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(kGold), width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width to keep the border
    // within rect. Width 3 and radius 20 give an inset of 1.5 and a radius of 18.5; a radius below
    // half the width becomes 0.
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.drawRoundedRect(inner, std::max(0.0, radius - width / 2), std::max(0.0, radius - width / 2));
    p.restore();
}

void drawVipBadge(QPainter& p, QPointF topLeft) {
    // Loaded on the first call and kept for the program's life, so a picture missing then keeps
    // the drawn badge.
    static const QImage asset(assets::assetFile(QStringLiteral("assets/images/vip_red_icon.png")));
    // Both sides scale by ui::w, which keeps the badge's proportions when width and height scale
    // differently.
    const QRectF box(topLeft, QSizeF(ui::w(62), ui::w(34)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!asset.isNull()) {
        p.drawImage(box, asset);
    } else {
        // Drawn when the asset folder is not beside the program (tests, tools).
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x1C, 0x23));
        p.drawRoundedRect(box, box.height() / 4, box.height() / 4);
        QFont f = p.font();
        f.setPixelSize(std::max(1, int(box.height() * 0.6)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0xFF, 0xE0, 0x8A));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("VIP"));
    }
    p.restore();
}

void drawFramedPoster(QPainter& p, const QRectF& poster, const QImage& image, bool focused,
                      bool vip) {
    // The picture is inset by the frame's width even without focus, so it doesn't shift or resize
    // when the frame appears.
    const double frame = ui::w(kFrameWidth);
    const double radius = ui::w(kCardRadius);
    drawPicture(p, poster.adjusted(frame, frame, -frame, -frame), radius, image, ImageFit::Cover);
    drawFrame(p, poster, frame, radius, focused);
    if (vip) drawVipBadge(p, poster.topLeft());
}

void drawBar(QPainter& p, const QRectF& rect, double radius) {
    if (rect.width() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kGold));
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

QSizeF boundingTextSize(const QString& text, double fontSize, double maxWidth) {
    if (text.isEmpty()) return QSizeF(0, 0);
    QFont font(QStringLiteral("VelMorUgFont"));
    // The size is truncated to whole pixels and not scaled for the screen, so the result stays in
    // the caller's units.
    font.setPixelSize(int(fontSize));
    const QRectF box =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextSingleLine, text);
    // A single line never wraps and may measure wider than maxWidth, so only the width is capped:
    // 500 measured against 300 returns 300, with the height unchanged.
    return QSizeF(std::min(maxWidth, box.width()), box.height());
}

}  // namespace views
