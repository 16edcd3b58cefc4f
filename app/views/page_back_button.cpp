/*
 * Shows an arrow and a translated label on a stadium-shaped button that navigates back when
 * pressed. The button measures the label and sizes itself from it, while a child face draws both
 * parts using the button's labelRect and focus state. A window size change only needs relayout,
 * since the measurements are taken again on each call.
 */
#include "views/page_back_button.h"

#include "views/icon_font.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr double kSize = 30;
constexpr double kGap = 8;
constexpr double kPaddingX = 16;
constexpr double kPaddingY = 8;

// Paints the arrow and label in black on the focused face and in white otherwise. It keeps no
// state and reads everything from its parent, so it draws nothing under any parent but a
// PageBackButton.
class BackFace : public QWidget {
  public:
    BackFace() {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto* button = qobject_cast<const PageBackButton*>(parentWidget());
        if (!button) return;
        const QColor color = button->isFocused() ? Qt::black : Qt::white;
        const double icon = ui::w(kSize);
        const QRectF label = button->labelRect();
        const double x = label.left() - ui::w(kGap) - icon;
        IconFont::paint(p, QRectF(x, (height() - icon) / 2, icon, icon),
                        IconFont::standard(IconFont::Standard::ArrowBack), color, icon);
        p.setFont(views::uiFont(kSize));
        p.setPen(color);
        // The label is one Uyghur word: drawn right to left inside its own box after the arrow.
        QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
        option.setTextDirection(Qt::RightToLeft);
        // One pixel more than the measured width gives rounding some slack.
        p.drawText(label.adjusted(0, 0, 1, 0), PageBackButton::label(), option);
    }
};

}  // namespace

PageBackButton::PageBackButton(QWidget* parent, ui::FocusNode* node)
    : MyMaterialButton(
          new BackFace, node ? node : new ui::FocusNode(QStringLiteral("back")), [](bool) {},
          [] { kit::Navigator::instance().back(); }, ButtonShape::stadium(), parent) {
    // A node made here has no parent until now; a caller's node is left with its own.
    if (!node) focusNode()->setParent(this);
    // The viewer reaches it from the page's content: a page's first arrow key never lands here
    // while the page shows anything else.
    focusNode()->setReachedFromContent(true);
    // The face is a separate widget that reads the focus while painting, so it needs its own
    // repaint to change colour.
    connect(this, &ui::FocusableWidget::focusChanged, this, [this] {
        if (content()) content()->update();
    });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    relayout();
}

QString PageBackButton::label() {
    return kit::tr("قايتىش");
}

QRectF PageBackButton::labelRect() const {
    const double icon = ui::w(kSize);
    const double textWidth = QFontMetricsF(views::uiFont(kSize)).horizontalAdvance(label());
    // Arrow, gap and label are centred as one group. With a label 100 wide the group is 30 + 8 +
    // 100 = 138; in the hinted width of 170 it starts at 16 and the label at 54.
    const double total = icon + ui::w(kGap) + textWidth;
    const double x = (width() - total) / 2;
    return QRectF(x + icon + ui::w(kGap), 0, textWidth, height());
}

QSize PageBackButton::sizeHint() const {
    const QFontMetricsF metrics(views::uiFont(kSize));
    const double width =
        ui::w(kSize) + ui::w(kGap) + metrics.horizontalAdvance(label()) + 2 * ui::w(kPaddingX);
    const double height = qMax(ui::w(kSize), metrics.height()) + 2 * ui::w(kPaddingY);
    // Rounded up so that a fraction of a pixel is not cut from the label.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void PageBackButton::relayout() {
    // Changes the size only; the position stays with whoever placed the button.
    resize(sizeHint());
}
