#include "screens/search/search_screen.h"

#include "providers/search_provider.h"
#include "tools/nav_utils.h"
#include "views/destrip_decoration.h"
#include "views/my_ink_well.h"
#include "views/page_back_button.h"
#include "views/poster_grid.h"
#include "views/raised_button_look.h"
#include "views/search_keyboards.h"
#include "views/titled_card.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/network_image.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>
#include <utility>

namespace search {
namespace {

using ui::h;
using ui::w;

const QColor kGrey = QColor::fromRgba(views::kKeyGrey);
const QString kHint = QStringLiteral("فىلىم نامى  ياكى باش ھەرىپ كىرگۈزۈڭ");
const QString kHeading = QStringLiteral("سىز ئىزدىمەكچى بولغىنى");

// The read-only query line: the query right to left and right-aligned, the grey hint while it is
// empty. It is no focus node: the viewer can neither type into it nor focus it.
class QueryLine : public QWidget {
  public:
    QueryLine(std::shared_ptr<SearchScreenController> controller, QWidget* parent)
        : QWidget(parent), controller_(std::move(controller)) {
        setFocusPolicy(Qt::NoFocus);
        controller_->query.listen(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // The disabled field: an underline under the text.
        p.fillRect(QRectF(box.left(), box.bottom() - w(2), box.width(), w(2)),
                   QColor(255, 255, 255, 90));
        const QString& query = controller_->query();
        const bool empty = query.isEmpty();
        const QString text = empty ? kHint : query;
        const QFont font = button_look::uiFont(36);
        const QRectF inner = box.adjusted(w(10), 0, -w(10), -w(4));
        // A query longer than the line shows its newest letters, which stand at the left.
        const bool overflows = QFontMetricsF(font).horizontalAdvance(text) > inner.width();
        QTextOption option((overflows ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute |
                           Qt::AlignVCenter);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::NoWrap);
        p.setFont(font);
        p.setPen(empty ? QColor(Qt::gray) : QColor(Qt::white));
        p.setClipRect(inner);
        p.drawText(inner, text, option);
    }

  private:
    std::shared_ptr<SearchScreenController> controller_;
};

// One of the two switch buttons: its colours follow isT9 alone, with no focus colour of its
// own; a press chooses its keyboard, and a focus gain does the same through the controller.
class SwitchButton : public ui::FocusableWidget {
  public:
    SwitchButton(std::shared_ptr<SearchScreenController> controller, bool t9, QWidget* parent)
        : ui::FocusableWidget(t9 ? controller->t9ButtonFocus : controller->fullKeyboardButtonFocus,
                              parent),
          controller_(std::move(controller)),
          t9_(t9) {
        setFocusPolicy(Qt::NoFocus);
        SearchScreenController* c = controller_.get();
        focusNode()->onActivate = [c, t9] {
            c->isT9.set(t9);
            c->updateKeyboardType(t9 ? QStringLiteral("ug_9") : QStringLiteral("ug_32"));
        };
        controller_->isT9.listen(this, [this] { update(); });
    }
    QString label() const {
        return t9_ ? QStringLiteral("T9 كونۇپكا") : QStringLiteral("پۈتۈن كونۇپكا");
    }
    bool chosen() const { return controller_->isT9() == t9_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), chosen() ? QColor::fromRgba(views::kGold) : kGrey);
        p.setFont(button_look::uiFont(34));
        p.setPen(chosen() ? Qt::black : Qt::white);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(Qt::RightToLeft);
        p.drawText(QRectF(rect()), label(), option);
    }

  private:
    std::shared_ptr<SearchScreenController> controller_;
    bool t9_;
};

// A result card, 254 x 470: the poster block (gold while focused), the members' badge, the
// describe band at the poster's foot and the title below. Every text is plain text.
class ResultCard : public MyInkWell, public views::TitledCard {
  public:
    ResultCard(SearchListItem item, ui::FocusNode* node, QWidget* parent)
        : MyInkWell(node, parent), item_(std::move(item)), picture_(this) {
        setOverlays({false, true, false});
        setOnTap([item = item_] { SearchScreen::openResult(item); });
        connect(&picture_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
        // A plain network image: the posters of a search skip the disk cache.
        picture_.load(item_.thumb.value_or(QString()), w(254), ui::NetworkImage::Fit::Width, false);
    }
    const SearchListItem& item() const { return item_; }
    // The title's box under the poster block, its line centred in it.
    QRectF titleRect() const override {
        return QRectF(0, posterBlock().bottom() + w(10), width(), w(60));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF block = posterBlock();
        setOverlayShape(block, w(views::kCardRadius));
        QPainterPath clip;
        clip.addRoundedRect(block, w(views::kCardRadius), w(views::kCardRadius));
        p.save();
        p.setClipPath(clip);
        if (isFocused()) p.fillRect(block, QColor::fromRgba(views::kGold));
        // Inset so that the gold of the focus shows around the poster.
        const QRectF poster = block.adjusted(w(5), w(5), -w(5), -w(5));
        views::drawPicture(p, poster, w(views::kCardRadius), picture_.image(),
                           views::ImageFit::Cover);
        if (item_.isVip && *item_.isVip == 1) views::drawVipBadge(p, block.topLeft());
        const QRectF band(block.left() + (block.width() - w(235)) / 2, block.bottom() - w(50),
                          w(235), w(50));
        views::paintDecoration(p, band, views::getDestripDecoration(item_.describe));
        views::drawLine(p, band, item_.describe.value_or(QString()), 24, Qt::AlignCenter, true);
        p.restore();
        views::drawLine(p, titleRect(), item_.title.value_or(QString()), 30, Qt::AlignCenter, true);
        paintOverlays(p);
    }

  private:
    static QRectF posterBlock() { return QRectF(0, 0, w(254), w(365)); }

    SearchListItem item_;
    ui::NetworkImage picture_;
};

// The heading at the right of the top line.
class Heading : public QWidget {
  public:
    explicit Heading(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        views::drawLine(p, QRectF(rect()), kit::tr(kHeading), 40, Qt::AlignRight | Qt::AlignVCenter,
                        true, Qt::RightToLeft);
    }
};

}  // namespace
}  // namespace search

SearchScreen::SearchScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this, views::kNightBackground);

    // A rebuild finds both registered and keeps them.
    auto& registry = kit::Registry::instance();
    registry.putNew<SearchProvider>();
    controller_ = registry.putNew<SearchScreenController>();

    back_ = new PageBackButton(this);
    heading_ = new search::Heading(this);
    PosterGrid::Layout layout;
    layout.columns = kColumns;
    layout.rowGap = kGap;
    layout.columnGap = kGap;
    layout.gapInRow = false;
    layout.aspect = kCellAspect;
    // The 254 x 470 cards stand centred in their cells.
    layout.fit = PosterGrid::CellFit::Card;
    layout.cardSize = QSizeF(kCardWidth, kCardHeight);
    layout.cacheRows = false;
    grid_ = new PosterGrid(layout, this);
    grid_->setShrinkWrap(true);
    grid_->applyScale();
    grid_->setController(controller_->scrollController);
    grid_->setCellBuilder([this](int index, QWidget* parent) -> QWidget* {
        const auto& list = controller_->results->data.list;
        if (index < 0 || index >= int(list.size())) return nullptr;
        return new search::ResultCard(list[size_t(index)], cardNode(index), parent);
    });

    panel_ = new QWidget(this);
    panel_->setFocusPolicy(Qt::NoFocus);
    queryLine_ = new search::QueryLine(controller_, panel_);
    fullButton_ = new search::SwitchButton(controller_, false, panel_);
    t9Button_ = new search::SwitchButton(controller_, true, panel_);

    SearchScreenController* c = controller_.get();
    c->keyboardType.listen(this, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { syncKeyboard(); });
    });
    c->results.listen(grid_, [this] {
        kit::FrameScheduler::instance().scheduleRebuild(grid_, [this] { syncResults(); });
    });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });

    syncKeyboard();
    syncResults();
    layoutChildren();
}

SearchScreen::~SearchScreen() = default;

QString SearchScreen::kindOf(const QString& keyboardType) {
    if (keyboardType == QLatin1String("ug_32") || keyboardType == QLatin1String("ug_9") ||
        keyboardType == QLatin1String("number"))
        return keyboardType;
    return QStringLiteral("detail");
}

void SearchScreen::openResult(const SearchListItem& item) {
    if (!item.vid) return;
    if (item.itemType && *item.itemType == QLatin1String("star")) {
        openStarShowPage(*item.vid);
    } else {
        openMovieDetailPage(*item.vid);
    }
}

void SearchScreen::syncKeyboard() {
    const QString kind = kindOf(controller_->keyboardType());
    if (keyboard_ && kind == keyboardKind_) return;
    if (keyboard_) {
        keyboard_->hide();
        keyboard_->deleteLater();
    }
    keyboardKind_ = kind;
    if (kind == QLatin1String("ug_32")) {
        keyboard_ = new Ug32Btn(panel_);
    } else if (kind == QLatin1String("ug_9")) {
        keyboard_ = new Ug9Keyboard(panel_, std::exchange(returnGroup_, -1));
    } else if (kind == QLatin1String("number")) {
        keyboard_ = new NumberKeyboard(panel_);
    } else {
        keyboard_ = new Ug9KeyboardSelected5Btn(panel_);
    }
    layoutChildren();
    keyboard_->show();
}

ui::ScrollView* SearchScreen::grid() const {
    return grid_;
}

ui::FocusNode* SearchScreen::cardNode(int index) {
    if (ui::FocusNode* node = cardNodes_.value(index)) return node;
    auto* node = new ui::FocusNode(QStringLiteral("result-%1").arg(index), this);
    cardNodes_.insert(index, node);
    return node;
}

ui::FocusableWidget* SearchScreen::card(int index) const {
    return qobject_cast<ui::FocusableWidget*>(grid_->cell(index));
}

void SearchScreen::syncResults() {
    // Cards are rebuilt on their kept nodes, within this event, so the focus stays where it is.
    grid_->rebuild(int(controller_->results->data.list.size()));
}

void SearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    attachBackGuard();
}

void SearchScreen::attachBackGuard() {
    if (route_) return;
    kit::Route* route = routeShowing(this).second;
    if (!route) return;
    route_ = route;
    QPointer<SearchScreen> self(this);
    route->setBackGuard(
        [self]() -> QCoro::Task<bool> { co_return !self || !self->closeCrossOnBack(); });
}

bool SearchScreen::closeCrossOnBack() {
    if (keyboardKind_ != QLatin1String("detail") || !keyboard_) return false;
    // Only while the focus is in the cross: from the results or the switch buttons Back leaves.
    ui::FocusNode* primary = ui::FocusManager::instance().primaryFocus();
    QWidget* host = primary ? primary->host() : nullptr;
    if (!host || !keyboard_->isAncestorOf(host)) return false;
    const int number = controller_->detailKeyboard.number;
    returnGroup_ = number >= 1 && number <= 9 ? number - 1 : 0;
    // The cross's own way back to the nine keys, typing nothing.
    controller_->updateKeyboardType(QStringLiteral("ug_9"));
    return true;
}

void SearchScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void SearchScreen::layoutChildren() {
    using ui::h;
    using ui::w;
    const double W = width(), H = height();
    const double panelLeft = W - w(kPanelWidth);
    panel_->setGeometry(ui::edgeRect(panelLeft, 0, w(kPanelWidth), H));
    // The panel's column: the query line, the keyboard and the switch bar, each 500 wide.
    const double inner = (w(kPanelWidth) - w(500)) / 2;
    queryLine_->setGeometry(ui::edgeRect(inner, w(60), w(500), w(100)));
    if (keyboard_) {
        keyboard_->setGeometry(
            ui::edgeRect(inner, w(180), w(SearchKeyboard::kWidth), w(SearchKeyboard::kHeight)));
    }
    const double barTop = w(180 + SearchKeyboard::kHeight + 20);
    fullButton_->setGeometry(ui::edgeRect(inner, barTop, w(250), w(100)));
    t9Button_->setGeometry(ui::edgeRect(inner + w(250), barTop, w(250), w(100)));

    // The results side: the top line, then the grid.
    const QSize backSize = back_->sizeHint();
    back_->setGeometry(
        ui::edgeRect(w(40), views::belowTitleStrip(h(40)), backSize.width(), backSize.height()));
    heading_->setGeometry(
        ui::edgeRect(w(40) + backSize.width(), h(30), panelLeft - w(80) - backSize.width(), h(80)));
    // The cells of 4 columns over this width are tall enough for the 470-high cards.
    const double gridLeft = w(10), gridWidth = panelLeft - w(20);
    const int oldWidth = grid_->width();
    grid_->setGeometry(ui::edgeRect(gridLeft, h(140), gridWidth, h(kGridHeight)));
    grid_->applyScale();
    if (grid_->width() != oldWidth) {
        grid_->invalidateExtents();
        grid_->rebuildItems();
    }
}
