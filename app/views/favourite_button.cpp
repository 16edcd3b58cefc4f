/*
 * Paints a star and a translated label as one centred group, side by side or stacked by shape. The
 * base ink well supplies focus, tap handling and overlays, and this class adds the gold fill and
 * the contents. Sizes are scaled at each paint, so no layout is stored.
 */
#include "views/favourite_button.h"

#include "views/icon_font.h"
#include "views/page_header.h"
#include "views/view_style.h"

#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using ui::w;

FavouriteButton::FavouriteButton(Shape shape, ui::FocusNode* node, std::function<void()> onPressed,
                                 QWidget* parent)
    : MyInkWell(node, parent), shape_(shape) {
    setOverlays({false, true, true});
    setOnTap(std::move(onPressed));
}

QString FavouriteButton::label() {
    return kit::tr(QStringLiteral("ساقلىۋالىمەن"));
}

QSizeF FavouriteButton::designSize(Shape shape) {
    return shape == Shape::Row ? QSizeF(220, 200) : QSizeF(180, 190);
}

void FavouriteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = isFocused();
    const QRectF box(rect());
    if (focused) {
        QPainterPath shape;
        shape.addRoundedRect(box, w(12), w(12));
        p.fillPath(shape, QColor(views::kGold));
    }
    const QColor color = focused ? Qt::black : Qt::white;
    if (shape_ == Shape::Row) {
        const double icon = w(52);
        const double textW = QFontMetricsF(views::uiFont(34)).horizontalAdvance(label()) + 2;
        const double total = icon + w(8) + textW;
        // Centres text, gap and star together: at scale 1 in a box 220 wide, a text width of 102
        // gives a total of 162, so the text starts at 29 and the star at 139, which leaves 29 on
        // the right too.
        const double x = (box.width() - total) / 2;
        const QString star = IconFont::standard(IconFont::Standard::StarBorder);
        // The text at the left, the star beside it on the right.
        views::drawText(p, QRectF(x, 0, textW, box.height()), label(), 34, color, Qt::AlignCenter,
                        Qt::RightToLeft);
        IconFont::paint(p, QRectF(x + textW + w(8), (box.height() - icon) / 2, icon, icon), star,
                        color, icon);
    } else {
        const double icon = w(60);
        const double textH = QFontMetricsF(views::uiFont(32)).height();
        const double total = icon + w(30) + textH;
        // The same centring from top to bottom: a text height of 40 in a box of 190 gives a total
        // of 130 and starts the star at 30.
        const double y = (box.height() - total) / 2;
        IconFont::paint(p, QRectF((box.width() - icon) / 2, y, icon, icon),
                        IconFont::standard(IconFont::Standard::Star), color, icon);
        views::drawText(p, QRectF(0, y + icon + w(30), box.width(), textH), label(), 32, color,
                        Qt::AlignCenter, Qt::RightToLeft);
    }
    // Painted last so that the overlays lie over the fill and the contents.
    paintOverlays(p);
}
