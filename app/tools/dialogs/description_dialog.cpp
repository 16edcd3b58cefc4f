/*
 * Shows a title's texts on a full-window sheet above a button that goes back. One layout
 * calculation stacks the measured text heights from the panel's top and fixes the button's
 * position; both painting and button placement use it, so they agree. It is computed afresh each
 * time rather than stored, which lets it follow the current scale. The button, being a child
 * widget, must be moved whenever the sheet or the scale changes.
 */
#include "tools/dialogs/description_dialog.h"

#include "tools/dialogs/sheet_button.h"
#include "views/raised_button_look.h"
#include "views/text_block.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>

namespace {

// The automatic direction lets the text's own characters decide which way it runs.
TextBlock::Style textStyle(double size, Qt::Alignment alignment) {
    TextBlock::Style s;
    s.font = button_look::uiFont(size);
    s.direction = Qt::LayoutDirectionAuto;
    s.alignment = alignment;
    return s;
}

}  // namespace

DescriptionSheet::DescriptionSheet(QString title, QString content, QString subtitle,
                                   QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      content_(std::move(content)),
      subtitle_(std::move(subtitle)) {
    // The sheet itself takes no focus, leaving it to the button.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // "قايتىش" has no entry in the tables: it reads the same in both languages.
    back_ = new SheetButton(
        kit::tr("قايتىش"), true, [] { kit::Navigator::instance().back(); }, this);
    // The sheet fills the window before the scale follows the window's new size.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        layoutButton();
        update();
    });
}

// Centred from the sheet's current size, with the width scaled by w() and the height by h(). In a
// sheet 1920 wide at scale 1, the left edge is (1920 - 1600) / 2 = 160.
QRectF DescriptionSheet::panel() const {
    const double pw = ui::w(1600), ph = ui::h(600);
    return QRectF((width() - pw) / 2.0, (height() - ph) / 2.0, pw, ph);
}

// The sizes, alignments and width given to TextBlock here must match those in paintEvent();
// otherwise the measured heights would not fit the drawn text and the blocks would overlap or
// drift apart.
DescriptionSheet::Layout DescriptionSheet::layout() const {
    const QRectF p = panel();
    Layout l{};
    l.titleTop = p.top();
    const double titleHeight =
        TextBlock(title_, textStyle(50, Qt::AlignHCenter), p.width()).height();
    l.subtitleTop = l.titleTop + titleHeight + ui::w(30);
    const double subtitleHeight =
        TextBlock(subtitle_, textStyle(40, Qt::AlignHCenter), p.width()).height();
    l.contentTop = l.subtitleTop + subtitleHeight + ui::w(30);
    const double contentHeight =
        TextBlock(content_, textStyle(30, Qt::AlignJustify), p.width()).height();
    // The content has no line limit; when it is longer than the panel allows it is cut at the
    // panel's bottom minus the button, so the button always stays in the panel.
    const double buttonSlot = back_->slotHeight();
    // With the panel's bottom at 840, a slot of 100, a gap of 50 and the content at 400, the room
    // is 290. Content 500 high is cut to 290, and the button starts at 740 and ends at 840. The
    // floor of zero keeps the height from going negative.
    const double room = qMax(0.0, p.bottom() - buttonSlot - ui::w(50) - l.contentTop);
    l.contentHeight = qMin(contentHeight, room);
    l.buttonTop = l.contentTop + l.contentHeight + ui::w(50);
    return l;
}

void DescriptionSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButton();
}

// Only the vertical position depends on the texts; the button spans the panel's full width.
void DescriptionSheet::layoutButton() {
    const QRectF p = panel();
    back_->setGeometry(ui::edgeRect(p.left(), layout().buttonTop, p.width(), back_->slotHeight()));
}

void DescriptionSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(views::kSheetLayer));
    const QRectF p = panel();
    const Layout l = layout();
    TextBlock(title_, textStyle(50, Qt::AlignHCenter), p.width())
        .paint(painter, QPointF(p.left(), l.titleTop), Qt::white);
    TextBlock(subtitle_, textStyle(40, Qt::AlignHCenter), p.width())
        .paint(painter, QPointF(p.left(), l.subtitleTop), QColor::fromRgba(views::kTextGrey));
    // The height limit is what cuts long content; without it the text would run on beneath the
    // button.
    TextBlock(content_, textStyle(30, Qt::AlignJustify), p.width())
        .paint(painter, QPointF(p.left(), l.contentTop), Qt::white, l.contentHeight);
}

void ShowMovieDetailDescriptionDialog(const QString& title, const QString& content,
                                      const QString& subtitle) {
    // Replaced before the sheet is built, so measuring, painting and content() all work with the
    // same text.
    QString shown = content;
    shown.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    options.dismissible = false;  // the sheet covers the backdrop
    options.name = QStringLiteral("ShowMovieDetailDescriptionDialog");
    kit::Navigator::instance().showDialog(new DescriptionSheet(title, shown, subtitle), options);
}
