/*
 * Lets the viewer choose a VIP plan on the right and shows the payment code, title and price of
 * the chosen one on the left. The page registers the provider and the controller, then listens to
 * the plans, the code and the selection; each change leads to sync(), which replaces the cards if
 * their number changed, updates the code and repaints. Cards report focus and activation back to
 * the controller by index. They paint themselves from its list, while the page paints the
 * headings, the chosen price and the benefits, measuring from the same column rectangles that
 * layoutChildren uses.
 */
#include "screens/user/vip_buy_screen.h"

#include "providers/vip_provider.h"
#include "views/icon_font.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include "kit/registry.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/qr_view.h"
#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace {

constexpr QRgb kPage = 0xFF0E1230;
constexpr QRgb kCardGold = 0xFFF5C850;
constexpr QRgb kCardBlue = 0xFF23408E;
constexpr QRgb kLitPlan = 0xFFE9D3A3;
constexpr QRgb kDarkBlue = 0xFF142660;
constexpr QRgb kBrown = 0xFF6B3E10;
constexpr QRgb kDarkBrown = 0xFF3E2208;
constexpr QRgb kLight = 0xFFE6ECFF;
constexpr QRgb kPayGreen = 0xFF09BB07;
constexpr QRgb kTile = 0xFF1C2146;

constexpr double kCardHeight = 150;
constexpr double kCardGap = 24;
constexpr double kQrSide = 420;

// A field the service left out is drawn as an empty text.
QString text(const std::optional<QString>& v) {
    return v.value_or(QString());
}

// Right to left unless told: Qt::LayoutDirectionAuto sets a plan's own texts in their direction.
void drawRtl(QPainter& p, const QRectF& box, const QString& s, const QFont& font,
             const QColor& color, Qt::Alignment align, bool wrap = false,
             Qt::LayoutDirection direction = Qt::RightToLeft) {
    // The painter keeps this font and colour afterwards, so whatever is drawn next without this
    // helper has to set its own.
    p.setFont(font);
    p.setPen(color);
    ui::drawText(p, box, s, align, direction, wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
}

// One plan: a price block (the price over the crossed-out former price) and a text block (title
// over `infosMax`, right to left).
class PlanCard : public ui::FocusableWidget {
  public:
    PlanCard(std::shared_ptr<VipBuyScreenController> controller, int index, ui::FocusNode* node,
             QWidget* parent)
        : ui::FocusableWidget(node, parent), controller_(std::move(controller)), index_(index) {
        // Repaints the card when the plans change but their number does not, for instance when
        // `selected` moves to another plan; sync() does not replace the cards then.
        controller_->data.listen(this, [this] { update(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& plans = controller_->data().data.list1;
        // The list can shrink before sync() has replaced the cards, and a replaced card lives
        // until its deferred deletion. A late paint must not read past the end.
        if (index_ >= int(plans.size())) return;
        const VipPlanItem& plan = plans[size_t(index_)];
        // The highlight follows the plan's own `selected` flag, not the keyboard focus, so the
        // chosen card stays lit when the focus moves elsewhere.
        const bool lit = plan.selected;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const double radius = ui::w(16);
        QPainterPath card;
        card.addRoundedRect(box, radius, radius);
        p.fillPath(card, QColor::fromRgba(lit ? kCardGold : kCardBlue));
        // The price block on the left third.
        const QRectF priceBox(box.left() + ui::w(12), box.top() + ui::w(12), box.width() * 0.34,
                              box.height() - ui::w(24));
        QPainterPath block;
        block.addRoundedRect(priceBox, radius * 0.7, radius * 0.7);
        p.fillPath(block, QColor::fromRgba(lit ? kLitPlan : kDarkBlue));
        const QColor priceColor = QColor::fromRgba(lit ? kBrown : kLight);
        p.setPen(priceColor);
        QFont yen = views::uiFont(30);
        QFont big = views::uiFont(52);
        big.setBold(true);
        const QString price = text(plan.price);
        // The price takes the upper 62% of the block and the former price the remaining 38%.
        const QRectF upper(priceBox.left(), priceBox.top(), priceBox.width(),
                           priceBox.height() * 0.62);
        const double yenWidth = QFontMetricsF(yen).horizontalAdvance(QStringLiteral("￥"));
        const double priceWidth = QFontMetricsF(big).horizontalAdvance(price);
        // Sign and figures have different sizes but are centred as one piece. With a sign 30 wide,
        // figures 90 wide and the centre at 175, x is 175 - 60 = 115 and the figures start at 145.
        const double x = upper.center().x() - (yenWidth + priceWidth) / 2;
        p.setFont(yen);
        p.drawText(QRectF(x, upper.top(), yenWidth, upper.height()),
                   Qt::AlignBottom | Qt::AlignLeft, QStringLiteral("￥"));
        p.setFont(big);
        // The 2 extra pixels give slack to glyphs that reach slightly past their measured width.
        // Both parts are aligned to the bottom of the same box, which keeps the small sign low
        // beside the large figures.
        p.drawText(QRectF(x + yenWidth, upper.top(), priceWidth + 2, upper.height()),
                   Qt::AlignBottom | Qt::AlignLeft, price);
        QFont old = views::uiFont(22);
        old.setStrikeOut(true);
        drawRtl(p,
                QRectF(priceBox.left(), upper.bottom(), priceBox.width(), priceBox.height() * 0.38),
                VipBuyScreen::buildOldColumn(plan), old, priceColor, Qt::AlignCenter);
        // The text block, right to left.
        const QColor words = lit ? QColor::fromRgba(kDarkBrown) : QColor(Qt::white);
        // The 40 taken off is 20 on either side. On a card 960 units wide the price block runs
        // from 12 to 338.4, so the words run from 358.4 to 940.
        const QRectF textBox(priceBox.right() + ui::w(20), box.top() + ui::w(12),
                             box.right() - priceBox.right() - ui::w(40), box.height() - ui::w(24));
        QFont title = views::uiFont(36);
        title.setBold(true);
        drawRtl(p, QRectF(textBox.left(), textBox.top(), textBox.width(), textBox.height() / 2),
                text(plan.title), title, words,
                Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, false,
                Qt::LayoutDirectionAuto);
        drawRtl(
            p, QRectF(textBox.left(), textBox.center().y(), textBox.width(), textBox.height() / 2),
            text(plan.infosMax), views::uiFont(26), words,
            Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, false, Qt::LayoutDirectionAuto);
    }

  private:
    std::shared_ptr<VipBuyScreenController> controller_;
    int index_;
};

}  // namespace

VipBuyScreen::VipBuyScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The provider is registered before the controller is created, so the controller can find it
    // in the registry from its constructor on.
    kit::Registry::instance().putNew<VipProvider>();
    controller_ = kit::Registry::instance().putNew<VipBuyScreenController>();
    getScreenMainView();
}

VipBuyScreen::~VipBuyScreen() = default;

// The words are the same in both cases and only the spaces differ: a selected plan has one on each
// side of the price, the others none before it and two after.
QString VipBuyScreen::buildOldColumn(const VipPlanItem& plan) {
    const QString org = text(plan.orgPrice);
    return plan.selected ? QStringLiteral("ئەسلى باھاسى ") + org + QStringLiteral(" يۈەن")
                         : QStringLiteral("ئەسلى باھاسى") + org + QStringLiteral("  يۈەن");
}

QString VipBuyScreen::chosenText() const {
    return QStringLiteral("ھازىر تۆلىمەكچى بولغىنىڭىز ") + text(controller_->selectedPlan().title);
}

QString VipBuyScreen::priceText() const {
    return QStringLiteral("￥") + text(controller_->selectedPlan().price);
}

void VipBuyScreen::getScreenMainView() {
    back_ = new PageBackButton(this);
    qr_ = new ui::QrView(this);
    plans_ = new QWidget(this);
    plans_->setFocusPolicy(Qt::NoFocus);
    VipBuyScreenController* c = controller_.get();
    // The rebuild is handed to the frame scheduler, not run inside the listener. A card's focus
    // handler calls the controller, which may change these values, and the cards should not be
    // replaced in the middle of that handler.
    auto schedule = [this] {
        kit::FrameScheduler::instance().scheduleRebuild(this, [this] { sync(); });
    };
    c->data.listen(this, schedule);
    c->payQrCode.listen(this, schedule);
    c->selectedPlan.listen(this, schedule);
    // The first arrow key on an unfocused page: the first plan.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        // Asked for at the time of the key press, so it follows the current cards and is null
        // while there are none.
        return cards_.empty() ? nullptr : cards_.front()->focusNode();
    });
    // The first fill is done directly, from whatever the controller already holds.
    sync();
}

ui::FocusableWidget* VipBuyScreen::buildListItem(int index) {
    // Nodes are added up to the wanted index and never removed: with two nodes, index 3 adds
    // "vip-plan-2" and "vip-plan-3". They belong to the page, so a replaced card gets the node its
    // predecessor had.
    while (int(nodes_.size()) <= index) {
        auto* node = new ui::FocusNode(QStringLiteral("vip-plan-%1").arg(nodes_.size()), this);
        nodes_.push_back(node);
    }
    ui::FocusNode* node = nodes_[size_t(index)];
    auto* card = new PlanCard(controller_, index, node, plans_);
    // The node lives as long as the page; holding the controller weakly keeps these callbacks from
    // extending its life.
    std::weak_ptr<VipBuyScreenController> weak = controller_;
    // Overwritten at each build, so a reused node always has the action of the latest card for its
    // index.
    node->onActivate = [weak, index] {
        if (auto c = weak.lock()) c->planActivated(index);
    };
    connect(card, &ui::FocusableWidget::focusChanged, card, [weak, index](bool has, bool restored) {
        // The focus given back as a dialog closes is no new choice (a failing order would
        // otherwise reopen its error at every close).
        if (restored) return;
        if (auto c = weak.lock()) c->planFocusChanged(index, has);
    });
    return card;
}

void VipBuyScreen::sync() {
    const int plans = int(controller_->data().data.list1.size());
    // Cards are replaced only when the number of plans changes, so a mere change of selection does
    // not disturb the focused card.
    if (plans != int(cards_.size())) {
        // Deletion is deferred to the event loop, while cards_ is emptied at once, so layout and
        // painting see only the new cards.
        for (auto* card : cards_) card->deleteLater();
        cards_.clear();
        for (int i = 0; i < plans; ++i) {
            ui::FocusableWidget* card = buildListItem(i);
            // Qt keeps a child hidden if it is added to a parent that is already visible, so each
            // new card has to be shown explicitly.
            card->show();
            cards_.push_back(card);
        }
        layoutChildren();
    }
    // Outside the condition, because the code can change with the selection while the number of
    // plans stays the same.
    qr_->setText(controller_->shownCodeUrl());
    // The chosen title and price are painted on the page itself, and the benefits move with the
    // number of cards, so the page repaints too.
    update();
}

QRectF VipBuyScreen::paymentColumn() const {
    // Runs from 120 to 740 units across, which leaves 100 before the plans column at 840. The 200
    // taken off the height is 160 above and 40 below.
    return QRectF(ui::w(120), ui::h(160), ui::w(620), height() - ui::h(200));
}

QRectF VipBuyScreen::plansColumn() const {
    const double left = ui::w(840);
    // Takes whatever width remains: on a page 1920 units wide it is 1920 - 840 - 120 = 960.
    return QRectF(left, ui::h(160), width() - left - ui::w(120), height() - ui::h(200));
}

void VipBuyScreen::layoutChildren() {
    const QSize back = back_->sizeHint();
    back_->setGeometry(int(ui::w(20)), views::belowTitleStrip(ui::h(20)), back.width(),
                       back.height());
    const QRectF pay = paymentColumn();
    const double side = ui::w(kQrSide);
    // The heading box above is 130 high and the gold frame reaches 14 outside the code, so
    // starting at 150 leaves 150 - 14 - 130 = 6 units between them.
    const double qrTop = pay.top() + ui::w(150);
    // Centred in the column: the centre is 120 + 310 = 430, so a code 420 wide runs from 220 to
    // 640.
    qr_->setGeometry(ui::Screen::edge(pay.center().x() - side / 2), ui::Screen::edge(qrTop),
                     ui::Screen::edge(side), ui::Screen::edge(side));
    const QRectF col = plansColumn();
    plans_->setGeometry(col.toRect());
    // Card tops are 150 + 24 = 174 units apart: 0, 174, 348. Heights scale with ui::w like the
    // widths, and the benefits below are placed by the same sum.
    for (int i = 0; i < int(cards_.size()); ++i)
        cards_[size_t(i)]->setGeometry(0, ui::Screen::edge(i * ui::w(kCardHeight + kCardGap)),
                                       plans_->width(), ui::Screen::edge(ui::w(kCardHeight)));
}

void VipBuyScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void VipBuyScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor::fromRgba(kPage));
    QFont titleFont = views::uiFont(52);
    titleFont.setBold(true);
    drawRtl(p, QRectF(0, ui::h(30), width(), ui::h(100)), QStringLiteral("ئالى ئەزا مەركىزى"),
            titleFont, QColor::fromRgba(views::kGold), Qt::AlignCenter);

    // Payment column: heading with the WeChat glyph, the code on gold, the chosen plan.
    const QRectF pay = paymentColumn();
    const double icon = ui::w(56);
    IconFont::paint(p, QRectF(pay.right() - icon, pay.top(), icon, icon),
                    IconFont::text(IconFont::Glyph::WechatPay), QColor::fromRgba(kPayGreen), icon);
    // The text gives up the glyph's 56 units and a gap of 12 on the right, so 552 of the column's
    // 620 remain for it to wrap in.
    drawRtl(p, QRectF(pay.left(), pay.top(), pay.width() - icon - ui::w(12), ui::w(130)),
            kit::tr("ئۈندىداردا(微信支付) سىكاننىرلاپ پۇل تاپشۇرىسىز"), views::uiFont(28),
            Qt::white, Qt::AlignCenter, true);
    // Taken from the code widget's actual geometry, so the frame follows its placement after every
    // layout.
    const QRectF qrFrame =
        QRectF(qr_->geometry()).adjusted(-ui::w(14), -ui::w(14), ui::w(14), ui::w(14));
    QPainterPath frame;
    frame.addRoundedRect(qrFrame, ui::w(14), ui::w(14));
    p.fillPath(frame, QColor::fromRgba(views::kGold));
    const double below = qrFrame.bottom() + ui::w(24);
    drawRtl(p, QRectF(pay.left(), below, pay.width(), ui::w(60)), chosenText(), views::uiFont(30),
            Qt::white, Qt::AlignCenter);
    QFont yen = views::uiFont(36);
    QFont big = views::uiFont(72);
    big.setBold(true);
    const QString price = text(controller_->selectedPlan().price);
    const double yenWidth = QFontMetricsF(yen).horizontalAdvance(QStringLiteral("￥"));
    const double priceWidth = QFontMetricsF(big).horizontalAdvance(price);
    // Centred as one piece like the price on a card, here about the middle of the payment column.
    // The row starts 60 units under `below`, right after the box of the chosen plan's title.
    const double x = pay.center().x() - (yenWidth + priceWidth) / 2;
    const QRectF priceRow(x, below + ui::w(60), yenWidth + priceWidth + 2, ui::w(100));
    p.setPen(QColor::fromRgba(views::kGold));
    p.setFont(yen);
    p.drawText(QRectF(priceRow.left(), priceRow.top(), yenWidth, priceRow.height()),
               Qt::AlignBottom | Qt::AlignLeft, QStringLiteral("￥"));
    p.setFont(big);
    p.drawText(
        QRectF(priceRow.left() + yenWidth, priceRow.top(), priceWidth + 2, priceRow.height()),
        Qt::AlignBottom | Qt::AlignLeft, price);

    // Plans column: the benefits under the cards.
    const QRectF col = plansColumn();
    // Starts below the last card: with three cards, 160 + 3 * 174 + 20 = 702 at a scale of 1.
    // benefitTiles repeats this sum, and the two must change together or the heading and its tiles
    // drift apart.
    const double benefitsTop =
        col.top() + int(cards_.size()) * ui::w(kCardHeight + kCardGap) + ui::w(20);
    QFont heading = views::uiFont(38);
    heading.setBold(true);
    drawRtl(p, QRectF(col.left(), benefitsTop, col.width(), ui::w(70)),
            QStringLiteral("ئالى ئەزا ئىمتىيازلىرى"), heading, QColor::fromRgba(views::kGold),
            Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    const std::vector<QRectF> tiles = benefitTiles();
    const QStringList texts = benefitTexts();
    // There must be at least as many texts as tiles, because the text is fetched by the tile's
    // index; both functions give three.
    for (size_t i = 0; i < tiles.size(); ++i) {
        QPainterPath path;
        path.addRoundedRect(tiles[i], ui::w(12), ui::w(12));
        p.fillPath(path, QColor::fromRgba(kTile));
        drawRtl(p, tiles[i].adjusted(ui::w(8), 0, -ui::w(8), 0), texts[int(i)], views::uiFont(26),
                Qt::white, Qt::AlignCenter, true);
    }
}

QStringList VipBuyScreen::benefitTexts() {
    return {QStringLiteral("سۈزۈك ھالەتتە كۆرۈش"), QStringLiteral("يانفۇندىمۇ ھەقسىز كۆرۈش"),
            QStringLiteral("ھەممە فىلىمنى ھەقسىز كۆرۈش")};
}

std::vector<QRectF> VipBuyScreen::benefitTiles() const {
    const QRectF col = plansColumn();
    const double benefitsTop =
        col.top() + int(cards_.size()) * ui::w(kCardHeight + kCardGap) + ui::w(20);
    const double gap = ui::w(20);
    // Two gaps separate three tiles. For a column 960 wide each tile is (960 - 40) / 3, about
    // 306.7, so they start at 840, 1166.7 and 1493.3, and the last one ends at the column's edge,
    // 1800. Their top is 80 below benefitsTop, which clears the 70 of the heading by 10.
    const double tileWidth = (col.width() - 2 * gap) / 3;
    std::vector<QRectF> out;
    // In their order from the left, like every row the page does not say runs right to left.
    for (int i = 0; i < 3; ++i)
        out.emplace_back(col.left() + i * (tileWidth + gap), benefitsTop + ui::w(80), tileWidth,
                         ui::w(110));
    return out;
}
