/*
 * Paints a page's title centred across the header strip and keeps a back button at its left edge,
 * then supplies helpers that draw one cut line, draw a wrapped block or measure one. The header
 * paints the title itself, while the button is a child placed in the constructor and again on each
 * resize. Sizes are design units turned into pixels at the time of the call.
 */
#include "views/page_header.h"

#include "views/page_back_button.h"
#include "views/view_style.h"

#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

PageHeader::PageHeader(QString title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), back_(new PageBackButton(this)) {
    setFocusPolicy(Qt::NoFocus);
    back_->move(0, views::belowTitleStrip(0));
}

// Reads the button's current y, so the button must be placed first; its height comes from
// sizeHint, as the header only moves it.
int PageHeader::boxHeight() const {
    return std::max(int(std::lround(ui::w(kHeight))), back_->y() + back_->sizeHint().height());
}

double PageHeader::contentTop() {
    return ui::w(kHeight + kGap);
}

void PageHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    views::drawText(p, QRectF(0, 0, width(), ui::w(kHeight)), title_, kTitleSize, Qt::white,
                    Qt::AlignCenter, Qt::RightToLeft);
}

void PageHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    back_->move(0, views::belowTitleStrip(0));
}

namespace views {

void drawText(QPainter& p, const QRectF& box, const QString& text, double designSize,
              const QColor& color, Qt::Alignment align, Qt::LayoutDirection direction) {
    p.save();
    const QFont font = uiFont(designSize);
    p.setFont(font);
    p.setPen(color);
    // Measured with the font that draws it; the direction below still comes from the full text,
    // not the cut one.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    ui::drawText(p, box, shown, align, ui::resolveDirection(text, direction));
    p.restore();
}

void drawWrapped(QPainter& p, const QRectF& box, const QString& text, double designSize,
                 const QColor& color, Qt::Alignment align, Qt::LayoutDirection direction) {
    p.save();
    p.setFont(uiFont(designSize));
    p.setPen(color);
    ui::drawText(p, box, text, align, direction, QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.restore();
}

double wrappedHeight(const QString& text, double designSize, double width) {
    if (text.isEmpty()) return 0;
    const QFontMetricsF metrics(uiFont(designSize));
    // The huge box height leaves only the width to limit the layout.
    const QRectF r =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignRight, text);
    return std::ceil(r.height());
}

}  // namespace views
