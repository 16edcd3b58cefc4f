/*
 * Builds a fixed row of four gradient buttons, each opening one section of the program. The
 * constructor gives every button a focus node, a face painter and its callbacks; focus changes are
 * written to focusMap_, and rebuild turns those marks into each button's look and scale. The row
 * paints the faces itself, so a change of look needs an update of the row. relayout places the
 * buttons and runs again when the window size changes.
 */
#include "views/recommand4_button.h"

#include "views/icon_font.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using ui::w;

namespace {
constexpr double kEntriesTop = 10;
constexpr double kEntriesPad = 86;
constexpr double kEntriesHeight = 170;
constexpr double kEntryFrameW = 414;
constexpr double kEntryFrameH = 211;

// The index is the position in entries(), so the two must keep the same order; anything past 2
// opens the album list.
void runEntry(int index) {
    switch (index) {
        case 0:
            // Cleared before the page opens, so that it does not start from an earlier selection.
            kit::find<AllCategoryScreenController>()->clearAll();
            goToAllCategory();
            break;
        case 1:
            kit::Navigator::instance().push(QStringLiteral("/hot"));
            break;
        case 2:
            kit::Navigator::instance().push(QStringLiteral("/star-list"));
            break;
        default:
            kit::Navigator::instance().push(QStringLiteral("/album-list"));
            break;
    }
}
}  // namespace

const std::array<Recommand4Button::Entry, 4>& Recommand4Button::entries() {
    static const std::array<Entry, 4> list{{
        {"بارلىق تۈرلەر", IconFont::Glyph::AllCategories, 0xFF43A705, 0xFF33C908},
        {"ئاۋاتلار قاتارى", IconFont::Glyph::HotList, 0xFF8600CE, 0xFFAD00F8},
        {"چولپانلار", IconFont::Glyph::Stars, 0xFFF5160C, 0xFFF33C0B},
        {"توپلام", IconFont::Glyph::Albums, 0xFF0D4EF6, 0xFF1B71F5},
    }};
    return list;
}

Recommand4Button::Recommand4Button(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 4; ++i) {
        const Entry& entry = entries()[size_t(i)];
        // Translated once, here. The text is also the key in focusMap_, so two entries with the
        // same text would share one focus mark.
        const QString text = kit::tr(entry.text);
        texts_ << text;
        auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
        node->setDebugLabel(text);
        nodes_[size_t(i)] = node;
        auto face = [text, entry](QPainter& p, const QRectF& box, bool focused) {
            views::drawFrame(p, box, w(views::kFrameWidth), w(30), focused);
            // Leaves at least 6 units clear on each side: a 414 x 170 frame gives an inner box of
            // 402 x 158, so here the frame sets the limit, not 404 x 198.
            const double innerW = std::min(w(404), box.width() - w(12));
            const double innerH = std::min(w(198), box.height() - w(12));
            const QRectF inner(box.center().x() - innerW / 2, box.center().y() - innerH / 2, innerW,
                               innerH);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(inner.topLeft(), inner.topRight());
            g.setColorAt(0, QColor::fromRgba(entry.from));
            g.setColorAt(1, QColor::fromRgba(entry.to));
            QPainterPath path;
            path.addRoundedRect(inner, w(25), w(25));
            p.fillPath(path, g);
            p.restore();
            const double icon = w(60), gap = w(20);
            const double line = QFontMetricsF(views::uiFont(34)).height();
            // Icon, gap and text line are centred as one block, so the top is half their total
            // height above the middle.
            const double top = inner.center().y() - (icon + gap + line) / 2;
            IconFont::paint(p, QRectF(inner.center().x() - icon / 2, top, icon, icon),
                            IconFont::text(entry.icon), Qt::white, icon);
            views::drawLine(p, QRectF(inner.left(), top + icon + gap, inner.width(), line), text,
                            34, Qt::AlignCenter, false, Qt::RightToLeft);
        };
        auto* button = new views::RowButton(node, face, this);
        button->setOnTap([this, text, i] {
            // The mark shows from the row's next rebuild; the action runs at once.
            focusMap_[text] = 1;
            runEntry(i);
        });
        button->setOnFocusChange([this, text](bool focused) {
            focusMap_[text] = focused ? 1 : 0;
            rebuild();
        });
        buttons_.append(button);
    }
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    rebuild();
    relayout();
}

void Recommand4Button::rebuild() {
    for (int i = 0; i < buttons_.size(); ++i) {
        // A button that has never had focus is not in the map and counts as unfocused.
        const bool focused = focusMap_.value(texts_[i], 0) == 1;
        buttons_[i]->setLook(focused, focused ? kFocusedScale : kRestScale);
    }
    update();
}

void Recommand4Button::relayout() {
    const double inner = w(1920) - 2 * w(kEntriesPad);
    // The row's box bounds the frame's height.
    const double fw = w(kEntryFrameW), fh = std::min(w(kEntryFrameH), w(kEntriesHeight));
    // The frames keep their width and the gaps share the rest: 1920 - 172 = 1748 units, less 4 x
    // 414 = 1656, leaves 92, about 30.7 a gap. It is never negative, so frames cannot overlap.
    const double gap = std::max(0.0, (inner - 4 * fw) / 3);
    for (int i = 0; i < buttons_.size(); ++i) {
        const double left = w(kEntriesPad) + i * (fw + gap);
        buttons_[i]->setGeometry(
            ui::edgeRect(left, w(kEntriesTop) + (w(kEntriesHeight) - fh) / 2, fw, fh));
        buttons_[i]->setOverlayShape(QRectF(buttons_[i]->rect()), w(30));
    }
    // kOverhang adds room below the entries, inside the row's own bounds.
    setFixedSize(int(std::lround(w(1920))),
                 int(std::lround(w(kEntriesTop) + w(kEntriesHeight) + w(kOverhang))));
    update();
}

void Recommand4Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One painter on the row serves all the buttons, so drawing is bounded by the row and not by
    // each button's geometry; where faces overlap, the later one lies on top.
    for (views::RowButton* b : buttons_) b->paintInto(p);
}
