/*
 * Paints a framed card with one centred line of text. The frame's look comes from shownFocused_,
 * not from the node's own focus, so the owner has to call setShownFocused whenever its entry
 * changes.
 */
#include "views/more_card.h"

#include "views/view_style.h"

#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>

MoreCard::MoreCard(ui::FocusNode* node, QWidget* parent) : MyInkWell(node, parent) {}

void MoreCard::setShownFocused(bool focused) {
    shownFocused_ = focused;
    update();
}

void MoreCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    views::drawFrame(p, r, ui::w(views::kFrameWidth), ui::w(views::kCardRadius), shownFocused_);
    const double inset = ui::w(views::kFrameInset);
    const QRectF inner = r.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(inner, ui::w(views::kCardRadius), ui::w(views::kCardRadius));
    p.fillPath(path, QColor::fromRgba(views::kMoreFill));
    views::drawLine(p, inner, kit::tr(QStringLiteral(" تېخىمۇ كۆپ …")), 34, Qt::AlignCenter, false,
                    Qt::RightToLeft);
    // Given the fill's shape before paintOverlays runs, so the overlays keep inside the frame and
    // lie over the text.
    setOverlayShape(inner, ui::w(views::kCardRadius));
    paintOverlays(p);
}
