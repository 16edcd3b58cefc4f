#include "screens/hot/hot_screen.h"

#include "providers/hot_provider.h"
#include "tools/nav_utils.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

using ui::w;

namespace {
constexpr double kTop = 30;
constexpr double kLabelSize = 34;
constexpr double kLabelPadX = 24;
constexpr double kLabelPadY = 6;
constexpr double kBarWidth = 100;
constexpr double kBarHeight = 12;
constexpr double kBarBelow = 6;
constexpr double kSelectorGap = 20;
constexpr double kRowGap = 10;
constexpr double kGridTopGap = 20;
constexpr double kSelectorRadius = 10;

constexpr double kPosterWidth = 274;
constexpr double kFrame = views::kFrameWidth;
constexpr double kPosterRadius = views::kCardRadius;
constexpr double kTitleGap = 10;
constexpr double kTitleSize = views::kCardTitleSize;
}  // namespace

namespace hot {

HotSelector::HotSelector(HotScreenController* controller, HotScreen::Choice choice, QWidget* parent)
    : MyInkWell(controller->getTopTitleFocus(kit::tr(QString::fromUtf8(choice.label))), parent),
      controller_(controller),
      choice_(choice),
      label_(kit::tr(QString::fromUtf8(choice.label))) {
    setOverlays({false, true, true});
    setOnTap([this] { choose(); });
    // A gain loads the choice; focus given back as a dialog above closes is no move.
    connect(this, &ui::FocusableWidget::focusChanged, this, [this](bool focused, bool restored) {
        if (focused && !restored) choose();
    });
    auto repaint = [this] { update(); };
    controller->type.listen(this, repaint);
    controller->hot.listen(this, repaint);
    controller->buttonFocused.listen(this, repaint);
}

void HotSelector::choose() {
    if (!controller_) return;
    if (choice_.isType) {
        controller_->chooseType(choice_.type);
    } else {
        controller_->chooseHot(QString::fromLatin1(choice_.hot));
    }
}

bool HotSelector::isChosen() const {
    if (!controller_) return false;
    return choice_.isType ? controller_->type.value() == choice_.type
                          : controller_->hot.value() == QLatin1String(choice_.hot);
}

bool HotSelector::barShown() const {
    if (!controller_ || !isChosen()) return false;
    const auto& focused = controller_->buttonFocused.value();
    auto it = focused.find(label_);
    return it == focused.end() || !it->second;
}

QSize HotSelector::sizeHint() const {
    const QFontMetricsF m(views::uiFont(kLabelSize));
    const double width = std::max(m.horizontalAdvance(label_), w(kBarWidth)) + 2 * w(kLabelPadX);
    const double height = m.height() + 2 * w(kLabelPadY) + w(kBarHeight) + w(kBarBelow);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void HotSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    setOverlayShape(box, w(kSelectorRadius));
    const bool focused = isFocused();
    if (focused) {
        QPainterPath path;
        path.addRoundedRect(box, w(kSelectorRadius), w(kSelectorRadius));
        p.fillPath(path, QColor::fromRgba(views::kGold));
    }
    const QFontMetricsF m(views::uiFont(kLabelSize));
    const QRectF label(0, w(kLabelPadY), width(), m.height());
    p.save();
    p.setFont(views::uiFont(kLabelSize));
    p.setPen(focused ? Qt::black : Qt::white);
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(label, label_, option);
    p.restore();
    if (barShown()) {
        views::drawBar(p,
                       QRectF((width() - w(kBarWidth)) / 2, label.bottom() + w(kLabelPadY),
                              w(kBarWidth), w(kBarHeight)),
                       w(kBarHeight) / 2);
    }
    paintOverlays(p);
}

HotCard::HotCard(HotScreenController* controller, HotMoreInfo item, qint64 type, int index,
                 QWidget* parent)
    : MyInkWell(controller->getGridFocusNode(index), parent),
      controller_(controller),
      item_(std::move(item)),
      type_(type),
      index_(index),
      picture_(this) {
    setOverlays({false, true, false});
    setOnTap([vid = item_.vid] {
        if (vid) openMovieDetailPage(*vid);
    });
    connect(&picture_, &ui::NetworkImage::ready, this, qOverload<>(&QWidget::update));
    picture_.load(item_.thumb.value_or(QString()), w(kPosterWidth), ui::NetworkImage::Fit::Width);
    setPaintScale(counted() ? 1.0 : views::kCardRestScale);
}

bool HotCard::counted() const {
    if (!controller_) return false;
    const auto& m = controller_->cardFocused.value();
    auto it = m.find(QString::number(index_));
    return it != m.end() && it->second == 1;
}

void HotCard::onFocusChanged(bool focused) {
    if (controller_) {
        controller_->cardFocused.update(
            [&](std::map<QString, int>& m) { m[QString::number(index_)] = focused ? 1 : 0; });
    }
    setPaintScale(counted() ? 1.0 : views::kCardRestScale);
    MyInkWell::onFocusChanged(focused);
}

void HotCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = counted();
    const QPointF c = QRectF(rect()).center();
    const double s = focused ? 1.0 : views::kCardRestScale;
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    const double posterW = std::min(w(kPosterWidth), double(width()));
    const double posterH = w(type_ == 5 ? 171 : 370);
    const double titleH = QFontMetricsF(views::uiFont(kTitleSize)).height();
    const double total = posterH + w(kTitleGap) + titleH;
    const QRectF poster(c.x() - posterW / 2, std::max(0.0, (height() - total) / 2), posterW,
                        posterH);
    setOverlayShape(poster, w(kPosterRadius));
    views::drawPicture(p, poster.adjusted(w(kFrame), w(kFrame), -w(kFrame), -w(kFrame)),
                       w(kPosterRadius), picture_.image(), views::ImageFit::Cover);
    views::drawFrame(p, poster, w(kFrame), w(kPosterRadius), focused);
    if (item_.isVip && *item_.isVip == 1) views::drawVipBadge(p, poster.topLeft());
    views::drawLine(p, QRectF(0, poster.bottom() + w(kTitleGap), width(), titleH),
                    item_.title.value_or(QString()), kTitleSize, Qt::AlignCenter, false);
    paintOverlays(p);
}

namespace {

// One row of up to six cards, the first at the right, 26 between columns. Its cards are made
// anew only when the titles it shows (or the kind) change.
class GridRow : public QWidget {
  public:
    GridRow(HotScreenController* controller, int row, QWidget* parent = nullptr)
        : QWidget(parent), controller_(controller), row_(row) {
        setFocusPolicy(Qt::NoFocus);
    }

    void sync() {
        if (!controller_) return;
        const auto& list = controller_->data.value().data.moreInfo;
        const qint64 type = controller_->type.value();
        const size_t first = size_t(row_) * HotScreen::kColumns;
        std::vector<std::optional<qint64>> shown;
        for (size_t i = first; i < list.size() && i < first + HotScreen::kColumns; ++i)
            shown.push_back(list[i].vid);
        if (!(shown == shown_ && type == type_ && !cards_.empty())) {
            shown_ = shown;
            type_ = type;
            for (auto& card : cards_) {
                if (!card) continue;
                card->hide();
                card->deleteLater();
            }
            cards_.clear();
            for (size_t k = 0; k < shown.size(); ++k) {
                auto* card = new HotCard(controller_, list[first + k], type, int(first + k), this);
                card->show();
                cards_.push_back(card);
            }
        }
        relayout();
    }

    HotCard* card(int column) const {
        return column >= 0 && size_t(column) < cards_.size() ? cards_[size_t(column)].data()
                                                             : nullptr;
    }

  protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

  private:
    void relayout() {
        const double gap = w(HotScreen::kColumnGap);
        const double cellW = (width() - (HotScreen::kColumns - 1) * gap) / HotScreen::kColumns;
        for (size_t k = 0; k < cards_.size(); ++k) {
            if (!cards_[k]) continue;
            const double right = width() - double(k) * (cellW + gap);
            cards_[k]->setGeometry(ui::edgeRect(right - cellW, 0, cellW, height()));
        }
    }

    QPointer<HotScreenController> controller_;
    int row_;
    std::vector<std::optional<qint64>> shown_;
    qint64 type_ = -1;
    std::vector<QPointer<HotCard>> cards_;
};

}  // namespace
}  // namespace hot

const std::vector<HotScreen::Choice>& HotScreen::typeRow() {
    static const std::vector<Choice> row = {
        {"پروگرامما", true, 10, ""}, {"mv ناخشا", true, 5, ""}, {"كارتونلار", true, 3, ""},
        {"قىسىملىق", true, 2, ""},   {"كىنولار", true, 1, ""},
    };
    return row;
}

const std::vector<HotScreen::Choice>& HotScreen::periodRow() {
    static const std::vector<Choice> row = {
        {"ھەپتىلىك ئاۋاتلىقى", false, 0, "week"},
        {"ئايلىق ئاۋاتلىقى", false, 0, "month"},
    };
    return row;
}

HotScreen::HotScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(views::kPageBackground));
    setPalette(pal);

    auto& registry = kit::Registry::instance();
    registry.putNew<HotProvider>();
    controller_ = registry.putNew<HotScreenController>();

    back_ = new PageBackButton(this);
    for (const Choice& c : typeRow())
        types_.push_back(new hot::HotSelector(controller_.get(), c, this));
    for (const Choice& c : periodRow())
        periods_.push_back(new hot::HotSelector(controller_.get(), c, this));

    grid_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    grid_->setController(controller_->scrollController);
    grid_->setCacheExtent(w(kCacheExtent));
    grid_->setItemBuilder([this](int, double) { return rowExtent(); },
                          [this](int index) -> QWidget* {
                              auto* row = new hot::GridRow(controller_.get(), index);
                              row->sync();
                              return row;
                          });

    kit::rebuildOn(
        this, [this] { sync(); }, controller_->data, controller_->type);
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        grid_->setCacheExtent(w(kCacheExtent));
        layoutChildren();
    });
    sync();
    layoutChildren();
}

HotScreen::~HotScreen() = default;

hot::HotSelector* HotScreen::selector(const QString& key) const {
    for (auto* s : types_)
        if (s->key() == key) return s;
    for (auto* s : periods_)
        if (s->key() == key) return s;
    return nullptr;
}

hot::HotCard* HotScreen::card(int index) const {
    auto* row = dynamic_cast<hot::GridRow*>(grid_->itemWidget(index / kColumns));
    return row ? row->card(index % kColumns) : nullptr;
}

double HotScreen::rowExtent() const {
    const double gap = w(kColumnGap);
    const double cellW = (w(kGridWidth) - (kColumns - 1) * gap) / kColumns;
    return cellW / cellAspect(controller_->type.value());
}

void HotScreen::sync() {
    const auto& list = controller_->data.value().data.moreInfo;
    const int rows = int((list.size() + kColumns - 1) / kColumns);
    grid_->setItemCount(rows);
    for (int i = 0; i < rows; ++i) {
        if (auto* row = dynamic_cast<hot::GridRow*>(grid_->itemWidget(i))) row->sync();
    }
    grid_->invalidateExtents();
}

void HotScreen::layoutChildren() {
    // The back button and the type row start no higher than the window's title strip lets them.
    const double top = views::belowTitleStrip(w(kTop));
    back_->move(int(std::lround(w(kTop))), int(top));
    auto placeRow = [this](const std::vector<hot::HotSelector*>& row, double top) {
        double total = 0;
        for (auto* s : row) total += s->sizeHint().width();
        total += (row.size() - 1) * w(kSelectorGap);
        double x = (width() - total) / 2;
        double height = 0;
        for (auto* s : row) {
            const QSize size = s->sizeHint();
            s->setGeometry(int(std::lround(x)), int(std::lround(top)), size.width(), size.height());
            x += size.width() + w(kSelectorGap);
            height = std::max(height, double(size.height()));
        }
        return top + height;
    };
    double y = placeRow(types_, top);
    y = placeRow(periods_, y + w(kRowGap));
    y += w(kGridTopGap);
    grid_->setGeometry(ui::edgeRect((width() - w(kGridWidth)) / 2, y, w(kGridWidth), height() - y));
    grid_->invalidateExtents();
}

void HotScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}
