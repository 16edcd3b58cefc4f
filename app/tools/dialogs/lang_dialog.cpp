/*
 * Shows a full-window language chooser that paints its own dark layer and two lines of text and
 * leaves the two choices to child buttons. Painting and button layout both start from panel() and
 * add up the same line heights, so they agree only while both use the same text sizes. Either
 * button calls the static choose(), which switches the locale and stores the language before it
 * resets navigation. ShowLangDialog pushes the sheet and later asks for the focus once more.
 */
#include "tools/dialogs/lang_dialog.h"

#include "tools/dialogs/sheet_button.h"
#include "tools/global_storage.h"
#include "views/raised_button_look.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// The four texts of the chooser are the same in every language.
const QString kChooseText = QStringLiteral("تىل تاللاڭ");
const QString kHeadingZh = QStringLiteral("请选择语言");
const QString kUyghur = QStringLiteral("ئۇيغۇرچە");
const QString kChinese = QStringLiteral("中文");

double textLineHeight(double designSize) {
    return QFontMetricsF(button_look::uiFont(designSize)).height();
}

}  // namespace

LangSheet::LangSheet(QWidget* parent) : QWidget(parent) {
    // The sheet takes no focus itself, so the focus stays with its two buttons.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    uyghur_ = new SheetButton(
        kUyghur, true, [] { choose(QStringLiteral("ug")); }, this);
    chinese_ = new SheetButton(
        kChinese, false, [] { choose(QStringLiteral("zh")); }, this);
    // The sheet fills the window before the scale follows the window's new size.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        layoutButtons();
        update();
    });
}

// Static and called from lambdas that capture nothing, so no step here depends on the sheet still
// existing once back() has closed it.
void LangSheet::choose(const QString& language) {
    // The switch rebuilds every view that follows the locale.
    kit::Translations::instance().setLocale(language, QStringLiteral("CN"));
    kit::find<GlobalStorage>()->setLang(language);
    kit::Navigator& navigator = kit::Navigator::instance();
    navigator.back();
    navigator.clearAndPush(QStringLiteral("/"));
}

// Centred in the widget, with the width scaled by ui::w and the height by ui::h. At one pixel per
// unit in a 1920 x 1080 window, left is (1920 - 1000) / 2 = 460 and top is (1080 - 500) / 2 = 290.
QRectF LangSheet::panel() const {
    const double pw = ui::w(1000), ph = ui::h(500);
    return QRectF((width() - pw) / 2.0, (height() - ph) / 2.0, pw, ph);
}

// The scale may still be that of the previous window size here; the windowSizeChanged handler lays
// the buttons out again once it is current.
void LangSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void LangSheet::layoutButtons() {
    const QRectF p = panel();
    // The buttons start below both text lines and a gap of 50. The sizes 70 and 60 must match the
    // fonts in paintEvent, or the buttons drift away from the text or over it.
    double y = p.top() + textLineHeight(70) + textLineHeight(60) + ui::w(50);
    for (SheetButton* button : {uyghur_, chinese_}) {
        const int slot = button->slotHeight();
        button->setGeometry(ui::edgeRect(p.left(), y, p.width(), slot));
        y += slot;
    }
}

void LangSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The layer is 1920 x 1080 (h): the whole window.
    painter.fillRect(rect(), QColor::fromRgba(views::kSheetLayer));
    const QRectF p = panel();
    double y = p.top();
    painter.setPen(Qt::white);
    painter.setFont(button_look::uiFont(70));
    painter.drawText(QRectF(p.left(), y, p.width(), textLineHeight(70)), Qt::AlignCenter,
                     kChooseText);
    y += textLineHeight(70);
    painter.setFont(button_look::uiFont(60));
    painter.drawText(QRectF(p.left(), y, p.width(), textLineHeight(60)), Qt::AlignCenter,
                     kHeadingZh);
}

void ShowLangDialog() {
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    options.dismissible = false;  // the sheet covers the backdrop
    options.name = QStringLiteral("ShowLangDialog");
    auto* sheet = new LangSheet;
    kit::Navigator& navigator = kit::Navigator::instance();
    navigator.showDialog(sheet, options);
    // Asked again 300 ms after the call; never cancelled, nothing happens once the sheet is gone.
    QPointer<ui::FocusNode> node = sheet->uyghurButton()->focusNode();
    kit::singleShot(LangSheet::kRefocusAfterMs, &navigator, [node] {
        if (node) node->requestFocus();
    });
}
