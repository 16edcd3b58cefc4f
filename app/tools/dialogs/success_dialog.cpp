/*
 * Paints a done icon with the notice text under it and has the notice closed after a delay. The
 * drawn text and visibleLines() share one style, so both wrap and shorten the text alike at the
 * same width.
 */
#include "tools/dialogs/success_dialog.h"

#include "views/icon_font.h"
#include "views/raised_button_look.h"
#include "views/text_block.h"
#include "views/view_style.h"

#include "ui/screen_scale.h"

#include <QPainter>

namespace {

// Built anew on each call, so the font follows the current screen scale.
TextBlock::Style noticeTextStyle() {
    TextBlock::Style style;
    style.font = button_look::uiFont(37);
    style.direction = Qt::RightToLeft;
    style.alignment = Qt::AlignHCenter;
    style.maxLines = SuccessNoticeView::kMaxLines;
    style.ellipsis = true;
    return style;
}
}  // namespace

SuccessNoticeView::SuccessNoticeView(QString text, QWidget* parent)
    : AlertPanel(QColor::fromRgba(views::kAlertPanel), QSizeF(400, 400), true, parent),
      text_(std::move(text)) {}

QStringList SuccessNoticeView::visibleLines() const {
    return TextBlock(text_, noticeTextStyle(), contentBox().width()).lines();
}

void SuccessNoticeView::paintContent(QPainter& painter, const QRectF& box) {
    painter.fillRect(box, QColor::fromRgba(views::kAlertPanel));
    const double icon = ui::w(200);
    IconFont::paint(painter, QRectF(box.left() + (box.width() - icon) / 2, box.top(), icon, icon),
                    IconFont::standard(IconFont::Standard::Done), Qt::white, icon);
    const TextBlock block(text_, noticeTextStyle(), box.width());
    // The text starts 200 + 80 = 280 units below the top of the box, whatever its length; a second
    // line grows downwards.
    block.paint(painter, QPointF(box.left(), box.top() + icon + ui::w(80)), Qt::white);
}

void ShowSuccessDialog(const QString& text) {
    // The route from show() is passed on, so the delayed close is aimed at this notice and not at
    // whatever is on top by then.
    closeNoticeAfter(
        AlertPanel::show(new SuccessNoticeView(text), QStringLiteral("ShowSuccessDialog")),
        SuccessNoticeView::kBackAfterMs);
}
