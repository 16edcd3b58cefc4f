/*
 * Builds the account page: a row of large buttons, a banner, a row of small items and a painted
 * card with the avatar and account details. The controller holds the account state; a change in
 * one of the watched values runs layoutViews and repaints the page, while activated buttons push a
 * route or call back into the controller. Buttons are child widgets with paint closures that read
 * the state as they draw, whereas the card is drawn by the page itself beneath them. The
 * constructor creates the controller and the node owner first, then the widgets, and lays them out
 * last, because layoutViews uses all of them without checking.
 */
#include "screens/user/user_center_screen.h"

#include "providers/user_provider.h"
#include "screens/login/painted_button.h"
#include "tools/dialogs/lang_dialog.h"
#include "views/asset_file.h"
#include "views/icon_font.h"
#include "views/my_focus_node.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using views::kGold;
using views::kPurple;
constexpr QRgb kTan = 0xFFC9A46B;
constexpr QRgb kCard = 0xFFFFF4D6;
constexpr QRgb kButton = 0xFF1E2238;
constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kNoteInk = 0xFF555555;  // the card's hint and user id

// Design rectangles.
// The VIP centre, history and favourites buttons, in this order from the left.
const QRectF kButtons[3] = {{400, 200, 260, 260}, {700, 200, 260, 260}, {1000, 200, 260, 260}};
const QRectF kBanner(400, 500, 860, 160);
const QRectF kRightCard(1320, 200, 480, 700);
const QRectF kAvatar(1460, 250, 200, 200);
// Login and logout share this rectangle; layoutViews shows one of them at a time.
const QRectF kPanelButton(1400, 720, 320, 100);
constexpr double kItemsTop = 720;
// Three items with two gaps take 3 * 275 + 2 * 17.5 = 860, exactly the banner's width, so a row of
// three lines up with it on both sides.
constexpr double kItemWidth = 275;
constexpr double kItemHeight = 160;
constexpr double kItemGap = 17.5;
constexpr double kItemsRight = 1260;

// A file that can't be read gives a null image and no error, which is why the banner tests
// vipYellow_ before drawing it.
QImage loadAsset(const char* key) {
    return QImage(assets::assetFile(QString::fromLatin1(key)));
}

}  // namespace

UserCenterScreen::UserCenterScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    auto& registry = kit::Registry::instance();
    registry.putNew<UserProvider>();
    c = registry.putNew<UserCenterScreenController>();
    defaultAvatar_ = loadAsset("assets/images/default_avatar.png");
    vipYellow_ = loadAsset("assets/images/vip_yellow.png");
    // Parent of the focus nodes made by this page, so they are deleted with it. Nodes from
    // getButton4Focus come from the controller instead.
    nodes_ = new QObject(this);
    getScreenMainView();
    // Painted state has to be listed here to show up when it changes. layoutViews swaps login and
    // logout and repaints the buttons; update() repaints the card, which is no widget of its own.
    kit::rebuildOn(
        this,
        [this] {
            layoutViews();
            update();
        },
        c->loggedIn, c->vipMember, c->nickname, c->avatar, c->userId, c->vipEndTime, c->version,
        c->cacheSize, c->vipBannerFocused);
    // Until the download is done the default avatar is painted; this repaint replaces it.
    connect(&avatarImage_, &ui::NetworkImage::ready, this, [this] { update(); });
    // The scale can change after the resize event has been handled, so the geometry is computed
    // again from the new scale.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutViews(); });
    layoutViews();
}

UserCenterScreen::~UserCenterScreen() = default;

// Creates the widgets without placing them. The order of the buildItem calls is the order of the
// items from left to right.
void UserCenterScreen::getScreenMainView() {
    auto ctl = c;
    back_ = new PageBackButton(this);

    struct ButtonLayout {
        const char* label;
        char32_t icon;
        bool star;
        const char* route;
    };
    // The order must match kButtons and the targets below. The last entry has no icon code: its
    // star flag makes the painter take the glyph from the standard icon font.
    const ButtonLayout layouts[3] = {{"ئالى ئەزا", IconFont::Glyph::Vip, false, "/vip-center"},
                                     {"كۆرگەنلىرىم", IconFont::Glyph::History, false, "/history"},
                                     {"ساقلىۋالغىنىم", 0, true, "/collect"}};
    PaintedButton** targets[3] = {&vip_, &history_, &collect_};
    for (int i = 0; i < 3; ++i) {
        const ButtonLayout s = layouts[i];
        ui::FocusNode* node = nullptr;
        // The first button's node is looked up in the controller by key. The other two get nodes
        // of their own, labelled with the route minus its slash, such as "history".
        if (i == 0) {
            node = ctl->getButton4Focus(QStringLiteral("vip"));
        } else {
            node = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
            node->setDebugLabel(QString::fromLatin1(s.route).mid(1));
        }
        *targets[i] = new PaintedButton(
            node,
            [s](QPainter& p, const QRectF& box, bool focused) {
                views::fillRounded(p, box, ui::w(20), focused ? QColor(kPurple) : QColor(kButton));
                const double icon = ui::w(90);
                const QRectF iconBox(box.center().x() - icon / 2, box.top() + ui::h(50), icon,
                                     icon);
                const QString glyph =
                    s.star ? IconFont::standard(IconFont::Standard::Star) : IconFont::text(s.icon);
                IconFont::paint(p, iconBox, glyph, QColor(kGold), icon);
                // Translated at each paint, unlike the labels of the small items, which are
                // translated once when they are built.
                views::drawTextLine(
                    p, QRectF(box.left(), box.bottom() - ui::h(90), box.width(), ui::h(60)),
                    kit::tr(s.label), 32, Qt::white);
            },
            [route = QString::fromLatin1(s.route)] { kit::Navigator::instance().push(route); },
            this);
    }

    auto* bannerNode = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
    bannerNode->setDebugLabel(QStringLiteral("banner"));
    banner_ = new PaintedButton(
        bannerNode,
        [this](QPainter& p, const QRectF& box, bool focused) {
            views::fillRounded(p, box, ui::w(20), QColor(0xFF2A2238));
            // A pen is centred on its path, so without the inset half of the ring would fall
            // outside the button and be cut off.
            if (focused) {
                p.setPen(QPen(QColor(kGold), ui::w(5)));
                QPainterPath path;
                path.addRoundedRect(box.adjusted(2, 2, -2, -2), ui::w(20), ui::w(20));
                p.drawPath(path);
            }
            // The picture is a square with a margin of 20 above and below: in a banner 160 high it
            // is 120 on a side.
            const double img = box.height() - ui::h(40);
            const QRectF imageBox(box.right() - ui::w(30) - img, box.top() + ui::h(20), img, img);
            if (!vipYellow_.isNull()) p.drawImage(imageBox, vipYellow_);
            const QRectF pill(box.left() + ui::w(30), box.center().y() - ui::h(35), ui::w(180),
                              ui::h(70));
            views::fillRounded(p, pill, pill.height() / 2,
                               c->vipBannerFocused() ? QColor(kPurple) : QColor(kTan));
            views::drawTextLine(p, pill, pillText(), 30, Qt::white);
            // The text fills what is left between pill and picture, 20 from both. At design scale
            // the pill ends at 210 and the picture starts at 710, which leaves 230 to 690.
            views::drawTextLine(p,
                                QRectF(pill.right() + ui::w(20), box.top(),
                                       imageBox.left() - pill.right() - ui::w(40), box.height()),
                                bannerText(), 27, QColor(kGold), Qt::AlignRight | Qt::AlignVCenter);
        },
        [] { kit::Navigator::instance().push(QStringLiteral("/vip-center")); }, this);
    // The focus is also kept in the controller, from which the pill takes its colour; as a watched
    // value it triggers a repaint when it changes.
    banner_->onFocus = [ctl](bool focused) { ctl->vipBannerFocused.set(focused); };

    // Gives login and logout the same look. The label is kept as a bare pointer, so it must be a
    // string literal or something else that outlives the button.
    auto panelButton = [this](ui::FocusNode* node, const char* label,
                              std::function<void()> action) {
        return new PaintedButton(
            node,
            [label](QPainter& p, const QRectF& box, bool focused) {
                views::fillRounded(p, box, box.height() / 2,
                                   focused ? QColor(kPurple) : QColor(0xFF9A7BC8));
                views::drawTextLine(p, box, kit::tr(label), 34, Qt::white);
            },
            std::move(action), this);
    };
    login_ = panelButton(ctl->getButton4Focus(QStringLiteral("login")), "تىزىملىتىپ كىرىش",
                         [] { kit::Navigator::instance().push(QStringLiteral("/login")); });
    auto* logoutNode = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
    logoutNode->setDebugLabel(QStringLiteral("logout"));
    // Becomes null when the page is destroyed, so a call of the handler after that does nothing.
    QPointer<UserCenterScreen> self(this);
    logout_ = panelButton(logoutNode, "چىكىنىمەن", [self] {
        if (self) self->c->logout();
    });

    // The items, in reading order: help, clear cache (Android), language, update.
    buildItem(QStringLiteral("ياردەم مەركىزى"), IconFont::Glyph::Help, [ctl] { ctl->goToHelp(); });
    // Without this item the row has three entries instead of four; layoutViews works from the
    // count, so no position needs changing.
    if (UserCenterScreenController::androidBranches)
        buildItem(QStringLiteral("غەملىك تازىلاش"), IconFont::Glyph::ClearCache,
                  [ctl] { kit::spawn(ctl->clearCache(), QStringLiteral("clearCache")); });
    buildItem(QStringLiteral("تىل ئالماشتۇرۇش"), IconFont::Glyph::Language,
              [] { ShowLangDialog(); });
    buildItem(QStringLiteral("نەشىرنى يېڭىلاش"), IconFont::Glyph::Update,
              [ctl] { kit::spawn(ctl->updateApp(), QStringLiteral("updateApp")); });
}

// The focus node is looked up by the translated label, so its key depends on the language in use
// when the page is built. The button and its icon are appended together, which keeps items_ and
// itemIcons_ in step.
PaintedButton* UserCenterScreen::buildItem(const QString& label, char32_t icon,
                                           std::function<void()> action) {
    const QString translated = kit::tr(label);
    auto* button = new PaintedButton(
        c->getButton4Focus(translated),
        [this, translated, icon](QPainter& p, const QRectF& box, bool focused) {
            views::fillRounded(p, box, ui::w(16), focused ? QColor(kPurple) : QColor(kButton));
            const double iconSize = ui::w(44);
            // Measured in the size it is drawn in: a smaller measure elides a label that fits.
            constexpr double kLabelSize = 28;
            const QFont font = views::uiFont(kLabelSize);
            // The cap keeps a long label from pushing the icon out of the box.
            const double textWidth = qMin(QFontMetricsF(font).horizontalAdvance(translated),
                                          box.width() - iconSize - ui::w(30));
            // Icon, gap and label are centred as one group. At design scale a label 100 wide gives
            // 44 + 8 + 100 = 152, so in a box of 275 the icon starts at 61.5 and the label at
            // 113.5.
            const double total = iconSize + ui::w(8) + textWidth;
            const double x = box.center().x() - total / 2;
            const double rowY = box.top() + ui::h(30);
            // Right to left: the label, then the icon to its left.
            views::drawTextLine(p, QRectF(x + iconSize + ui::w(8), rowY, textWidth + 1, ui::h(60)),
                                translated, kLabelSize, Qt::white,
                                Qt::AlignRight | Qt::AlignVCenter);
            IconFont::paint(p, QRectF(x, rowY + (ui::h(60) - iconSize) / 2, iconSize, iconSize),
                            IconFont::text(icon), Qt::white, iconSize);
            // Read while painting, so a new version or cache size appears at the next repaint
            // without rebuilding the button.
            const QString subtitle = getSubtitle(icon);
            if (!subtitle.isEmpty())
                views::drawTextLine(p, QRectF(box.left(), rowY + ui::h(70), box.width(), ui::h(40)),
                                    subtitle, 24, QColor(0xFFB0B0B0));
        },
        std::move(action), this);
    items_.push_back(button);
    itemIcons_.push_back(icon);
    return button;
}

// The icon code serves as the item's identity. A cache size of fewer than two characters is left
// out: "0" shows nothing, "12" is shown.
QString UserCenterScreen::getSubtitle(char32_t icon) const {
    if (icon == IconFont::Glyph::Update) return c->version();
    if (icon == IconFont::Glyph::ClearCache && c->cacheSize().size() >= 2) return c->cacheSize();
    return {};
}

QString UserCenterScreen::pillText() const {
    return c->vipMember() ? kit::tr("ئۇزارتىش") : kit::tr("ئاچقۇزۇش");
}

// The spaces at the end of the first key and at the start of the second separate the date from the
// words and are part of the lookup keys, so trimming them would change both.
QString UserCenterScreen::bannerText() const {
    if (c->vipMember())
        return kit::tr("ئالى ئەزا ۋاقتىڭىز ") + c->vipEndTime() + kit::tr(" توشىدۇ");
    return kit::tr("ئالى ئەزا بولۇپ چەكسىز فىلىم كۆرۈڭ");
}

// Called on every paint, so the address is remembered before loading starts. Repaints during the
// download, or after one that failed, then don't start it again. The returned reference points to
// an image held by this page.
const QImage& UserCenterScreen::getAvatorImage() {
    const QString address = c->avatar();
    if (address.isEmpty()) return defaultAvatar_;
    if (address != loadedAvatar_) {
        loadedAvatar_ = address;
        avatarImage_.load(address, ui::w(kAvatar.width()), ui::NetworkImage::Fit::Bound, false);
    }
    return avatarImage_.hasImage() ? avatarImage_.image() : defaultAvatar_;
}

// Works out all positions from the design rectangles and the current scale, keeping nothing
// between calls, so it can run after any change of state or size.
void UserCenterScreen::layoutViews() {
    const bool loggedIn = c->loggedIn();
    back_->move(qRound(ui::w(40)), views::belowTitleStrip(ui::h(30)));
    back_->setVisible(!UserCenterScreenController::androidBranches);
    vip_->setGeometry(views::scaledRect(kButtons[0]));
    history_->setGeometry(views::scaledRect(kButtons[1]));
    collect_->setGeometry(views::scaledRect(kButtons[2]));
    banner_->setGeometry(views::scaledRect(kBanner));
    login_->setGeometry(views::scaledRect(kPanelButton));
    logout_->setGeometry(views::scaledRect(kPanelButton));
    login_->setVisible(!loggedIn);
    logout_->setVisible(loggedIn);
    // Left to right in their order, the group packed against the right end.
    const double total = items_.size() * kItemWidth + (items_.size() - 1) * kItemGap;
    // Four items take 4 * 275 + 3 * 17.5 = 1152.5 and start at 107.5; three take 860 and start at
    // 400.
    double left = kItemsRight - total;
    for (PaintedButton* item : items_) {
        item->setGeometry(views::scaledRect(QRectF(left, kItemsTop, kItemWidth, kItemHeight)));
        left += kItemWidth + kItemGap;
    }
    // Setting an unchanged geometry doesn't repaint a widget, so the buttons are told to, or their
    // texts would keep showing the old state.
    for (PaintedButton* b : findChildren<PaintedButton*>()) b->update();
}

void UserCenterScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Draws the card and avatar for everyone. A guest then gets a hint below the login button and the
// method returns, as the rest needs an account.
void UserCenterScreen::getRightPanel(QPainter& p) {
    const QRectF card = QRectF(views::scaledRect(kRightCard));
    views::fillRounded(p, card, ui::w(24), QColor(kCard));
    const QRectF avatar = QRectF(views::scaledRect(kAvatar));
    const QImage& image = getAvatorImage();
    views::drawRoundPicture(p, avatar, image, views::ImageFit::Fill, QColor(0xFFDDDDDD));
    if (!c->loggedIn()) {
        views::drawTextLine(
            p,
            QRectF(card.left(), views::scaledRect(kPanelButton).bottom() + ui::h(20), card.width(),
                   ui::h(50)),
            kit::tr("ئۈندىدار ياكى يانفۇن نۇمۇرىڭىز بىلەنلا كىرەلەيسىز"), 24, QColor(kNoteInk));
        return;
    }
    if (c->vipMember()) {
        // The badge overlaps the avatar's upper right corner: of its 44 units, 80 percent lie left
        // of the avatar's right edge and 8.8 stick out.
        const double d = ui::w(44);
        const QRectF badge(avatar.right() - d * 0.8, avatar.top(), d, d);
        IconFont::paint(p, badge, IconFont::standard(IconFont::Standard::Diamond), QColor(kRed), d);
    }
    // The nickname can be in any script, so its direction is taken from the text. The three lines
    // start 20, 85 and 140 below the avatar with heights of 60, 50 and 50, which leaves 5 between
    // them.
    views::drawTextLine(
        p, QRectF(card.left(), avatar.bottom() + ui::h(20), card.width(), ui::h(60)), c->nickname(),
        38, QColor(0xFF222222), Qt::AlignCenter, Qt::LayoutDirectionAuto);
    views::drawTextLine(
        p, QRectF(card.left(), avatar.bottom() + ui::h(85), card.width(), ui::h(50)),
        QStringLiteral("(UID:") + c->userId() + QStringLiteral(")"), 28, QColor(kNoteInk));
    views::drawTextLine(p,
                        QRectF(card.left(), avatar.bottom() + ui::h(140), card.width(), ui::h(50)),
                        c->vipMember() ? kit::tr("سىز ئالى ئەزا") : kit::tr("سىز ئادەتتىكى ئەزا"),
                        30, QColor(kPurple));
}

// The background has to come first because it covers the whole page. Qt paints child widgets after
// their parent, so the login or logout button ends up on top of the card.
void UserCenterScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(views::kAccountBackground));
    getRightPanel(p);
}
