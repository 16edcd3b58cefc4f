/*
 * Lays out a row of category buttons and paints them itself through paintInto. A focus change is
 * recorded under the button's title in focusMap_, from which refreshLooks sets the look and scale
 * of the whole row. A tap waits for a short delay, then applySelection fills the filters of the
 * shared category controller and opens its page. The lists data_, buttons_ and nodes_ share one
 * index, so they must stay in the same order.
 */
#include "views/opera6_button.h"

#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using ui::w;

namespace {
constexpr double kOperaTop = 25;
constexpr double kOperaPad = 90;
constexpr double kOperaHeight = 138;
constexpr double kOperaButtonW = 265;
// Two more than the row's height, so relayout takes 138 and the button fills the row from top to
// bottom.
constexpr double kOperaButtonH = 140;

// The frame hugs the fill of 268 x 120 as far as it fits the box (padding 3, border 3).
QRectF frameIn(const QRectF& box) {
    // In a box of 265 x 138 the fill becomes 253 x 120: the width is cut to leave 12 for the
    // frame, the height is not. The frame is then 265 x 132, centred with 3 free above and below.
    const double innerW = std::min(w(268), box.width() - w(12));
    const double innerH = std::min(w(120), box.height() - w(12));
    return QRectF(box.center().x() - (innerW + w(12)) / 2, box.center().y() - (innerH + w(12)) / 2,
                  innerW + w(12), innerH + w(12));
}
}  // namespace

Opera6Button::Opera6Button(std::vector<Cattur> data, QRgb colour, int type, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), colour_(colour), type_(type) {
    for (int i = 0; i < int(data_.size()); ++i) {
        const Cattur& item = data_[size_t(i)];
        const QString title = item.title.value_or(QString());
        auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), this);
        node->setDebugLabel(title);
        nodes_.insert(i, node);
        auto face = [this, title](QPainter& p, const QRectF& box, bool focused) {
            const QRectF frame = frameIn(box);
            views::drawFrame(p, frame, w(views::kFrameWidth), w(views::kInsetFrameRadius), focused);
            const double inset = w(views::kFrameInset);
            const QRectF inner = frame.adjusted(inset, inset, -inset, -inset);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(inner, w(views::kCardRadius), w(views::kCardRadius));
            p.fillPath(path, QColor::fromRgba(colour_));
            p.restore();
            const double small = QFontMetricsF(views::uiFont(10)).height();
            const double big = QFontMetricsF(views::uiFont(34)).height();
            // Centres a block made of a size 10 line and a size 34 line but draws only the second,
            // so the title sits half a small line below the middle.
            const double top = inner.center().y() - (small + big) / 2;
            views::drawLine(p, QRectF(inner.left(), top + small, inner.width(), big), title, 34,
                            Qt::AlignCenter, false);
        };
        auto* button = new views::RowButton(node, face, this);
        // The item and type are captured by value, so the delayed call does not depend on this row
        // or its data.
        button->setOnTap([item, type] {
            // Runs even when the row is rebuilt meanwhile; two quick selections run in order.
            kit::singleShot(kSelectDelayMs, &kit::Navigator::instance(),
                            [item, type] { applySelection(item, type); });
        });
        button->setOnFocusChange([this, title](bool focused) {
            focusMap_[title] = focused ? 1 : 0;
            refreshLooks();
        });
        buttons_.append(button);
    }
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    refreshLooks();
    relayout();
}

void Opera6Button::applySelection(const Cattur& item, int type) {
    auto controller = kit::find<AllCategoryScreenController>();
    // Must come before the presets, which it would otherwise wipe; the page is opened last, when
    // the filters are in place.
    controller->clearAll();
    // A category without an id keeps the filter at its reset value.
    if (item.catId) {
        const QString id = QString::number(*item.catId);
        // Any type other than "cat", a missing one included, makes the id a city filter.
        if (item.type.value_or(QString()) == QLatin1String("cat")) {
            controller->catId.set(id);
        } else {
            controller->cityId.set(id);
        }
    }
    controller->type.set(type);
    goToAllCategory();
}

void Opera6Button::refreshLooks() {
    for (int i = 0; i < buttons_.size(); ++i) {
        // A title that has had no focus change yet counts as unfocused.
        const bool focused = focusMap_.value(data_[size_t(i)].title.value_or(QString()), 0) == 1;
        buttons_[i]->setLook(focused, focused ? kFocusedScale : 1.0);
    }
    update();
}

void Opera6Button::relayout() {
    const int n = int(buttons_.size());
    const double inner = w(1920) - 2 * w(kOperaPad);
    const double bw = w(kOperaButtonW);
    // Five buttons leave 1740 - 5 * 265 = 415, so each gap is 103.75. Seven need 1855, the gap
    // stays 0 and the row ends at 1945. A single button skips the division by n - 1 and stands at
    // the left padding.
    const double bh = std::min(w(kOperaButtonH), w(kOperaHeight));
    // The free space goes between neighbours; a row too full for it runs on past the padding.
    const double gap = n > 1 ? std::max(0.0, (inner - n * bw) / (n - 1)) : 0;
    for (int i = 0; i < n; ++i) {
        const double left = w(kOperaPad) + i * (bw + gap);
        buttons_[i]->setGeometry(
            ui::edgeRect(left, w(kOperaTop) + (w(kOperaHeight) - bh) / 2, bw, bh));
        // The shape is in the button's own coordinates and has to be renewed with each new
        // geometry.
        buttons_[i]->setOverlayShape(frameIn(QRectF(buttons_[i]->rect())),
                                     w(views::kInsetFrameRadius));
    }
    setFixedSize(int(std::lround(w(1920))), int(std::lround(w(kOperaTop) + w(kOperaHeight))));
    update();
}

void Opera6Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painting on the row's surface lets a button enlarged to 1.05 reach past its own rectangle.
    // Later buttons are painted over earlier ones.
    for (views::RowButton* b : buttons_) b->paintInto(p);
}
