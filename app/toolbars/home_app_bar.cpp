/*
 * Lays out and paints the top row of the home page and keeps its user name, avatar and clock text
 * current. One table of specs gives the buttons their labels, icons and routes. The state object
 * holds the data and announces changes by signal; the widget answers by repainting a button face
 * or the status area, or by laying the row out again. The widget connects to those signals and
 * makes a first layout before it calls initState(), because that call already reads the clock and
 * starts fetching the name.
 */
#include "toolbars/home_app_bar.h"

#include "events/event_bus_utils.h"
#include "events/login_event.h"
#include "tools/user_name.h"
#include "views/asset_file.h"
#include "views/icon_font.h"
#include "views/my_material_button.h"
#include "views/view_style.h"

#include "kit/guard.h"
#include "kit/navigator.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// Design units: ui::w turns the lengths into pixels where they are used, while the label size goes
// to views::uiFont as it is.
constexpr double kButtonLabelSize = 25;
constexpr double kButtonHeight = 60;
constexpr double kSideMargin = 10;
constexpr double kBarPadding = 40;
constexpr double kLogoWidth = 280;
constexpr double kLogoHeight = 70;
constexpr double kStatusWidth = 190;
constexpr double kIconSize = 30;
constexpr QRgb kOrange = 0xFFFF9800;

struct ButtonSpec {
    const char* key;
    const char* label;  // translation key; the user button's label is the name
    double width;       // design units; 0 for the user button
    char32_t icon;
    const char* route;
};

// The keys must agree with buttonKeys(), which the bar loops over to make its buttons. A row added
// only here gets no button, and relayout() places buttons by key, so a new one needs its place
// there too.
const ButtonSpec kBarButtons[] = {
    {"lishi", "كۆرگەنلىرىم", 197, IconFont::Glyph::History, "/history"},
    {"search", "ئىزدەيمەن", 180, IconFont::Glyph::Search, "/search"},
    {"vip", "ئالى ئەزا", 180, IconFont::Glyph::Vip, "/vip-center"},
    {"wode", nullptr, 0, IconFont::Glyph::User, "/user-center"},
};

// An unknown key gives the first row, so a mistyped one ends up with the history label and route
// instead of failing.
const ButtonSpec& specOf(const QString& key) {
    for (const ButtonSpec& s : kBarButtons)
        if (key == QLatin1String(s.key)) return s;
    return kBarButtons[0];
}

// The face of one button: its icon (or the avatar) and its label, in the bar's colours.
class ButtonFace : public QWidget {
  public:
    ButtonFace(HomeAppBarState* bar, QString key, ui::NetworkImage* avatar)
        : bar_(bar), key_(std::move(key)), avatar_(avatar) {
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!bar_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ButtonSpec& layout = specOf(key_);
        const bool focused = bar_->buttonFocused.value(key_, false);
        const bool vip = key_ == QLatin1String("vip");
        const bool user = key_ == QLatin1String("wode");
        const QString label = user ? bar_->getUserName() : kit::tr(layout.label);

        const QFont font = views::uiFont(kButtonLabelSize);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
        const double icon = ui::w(kIconSize);
        const double gap = ui::w(8);
        const double total = icon + gap + textWidth;
        // Icon and label are centred as one group. At scale 1 a 160 wide button with a 100 wide
        // label has a group of 30 + 8 + 100 = 138, so the icon starts at 11. A group wider than
        // the button gives a negative start and overhangs equally on both sides.
        double x = (width() - total) / 2;
        const QRectF iconBox(x, (height() - icon) / 2, icon, icon);

        const bool showAvatar = user && bar_->userAvatar && avatar_ && avatar_->hasImage();
        if (showAvatar) {
            QPainterPath circle;
            circle.addEllipse(iconBox);
            // The clip has to be undone before the label is drawn, or the label would be cut to
            // the avatar's circle.
            p.save();
            p.setClipPath(circle);
            p.drawImage(iconBox, avatar_->image());
            p.restore();
        } else if (user && bar_->userAvatar) {
            // An avatar that did not load leaves its circle empty.
        } else {
            // Focus is tested first, so a focused VIP icon is black; the orange is for the
            // unfocused one, and its label stays white.
            const QColor colour =
                focused ? QColor(Qt::black) : (vip ? QColor(kOrange) : QColor(Qt::white));
            IconFont::paint(p, iconBox, IconFont::text(layout.icon), colour, icon);
        }
        x += icon + gap;
        p.setFont(font);
        p.setPen(focused ? QColor(Qt::black) : QColor(Qt::white));
        // The user's name comes from the service: its own direction.
        ui::drawText(p, QRectF(x, 0, textWidth + 2, height()), label,
                     Qt::AlignVCenter | Qt::AlignLeft,
                     user ? Qt::LayoutDirectionAuto : Qt::RightToLeft);
    }

  private:
    // Becomes null when the state is destroyed, which can happen before the faces go since both
    // hang below the bar; painting then does nothing. The avatar image is a member of the bar and
    // is only borrowed.
    QPointer<HomeAppBarState> bar_;
    QString key_;
    ui::NetworkImage* avatar_;
};

}  // namespace

const QStringList& HomeAppBarState::buttonKeys() {
    static const QStringList keys = {QStringLiteral("lishi"), QStringLiteral("search"),
                                     QStringLiteral("vip"), QStringLiteral("wode")};
    return keys;
}

HomeAppBarState::HomeAppBarState(QObject* parent) : QObject(parent) {
    for (const QString& key : buttonKeys()) buttonFocused.insert(key, false);
}

HomeAppBarState::~HomeAppBarState() {
    // The timer is a child of this object and is deleted after this body, so it can still be
    // stopped here.
    dispose();
}

// To be called once: a second call would start another timer and lose the pointer to the first,
// which dispose() could then no longer stop.
void HomeAppBarState::initState() {
    loginSubscription = EventBusUtils::_getInstance().bus.on<LoginEvent>(
        this, [this](const LoginEvent&) { kit::spawn(updateUserName(), "updateUserName"); });
    kit::spawn(updateUserName(), "updateUserName");
    clockTimer = new kit::Timer(this);
    clockTimer->setInterval(kClockMs);
    connect(clockTimer, &kit::Timer::timeout, this, [this] { updateTime(); });
    clockTimer->start();
    // Without this first reading the clock would stay blank until the timer's first tick, ten
    // seconds later.
    updateTime();
}

void HomeAppBarState::dispose() {
    loginSubscription.cancel();
    if (clockTimer) clockTimer->stop();
}

// Makes the node on the first request and returns the same one afterwards, so a button and its
// focus flag share one node. The state owns it.
ui::FocusNode* HomeAppBarState::getFocusNode(const QString& key) {
    if (ui::FocusNode* node = buttonFocusNodes.value(key)) return node;
    auto* node = new ui::FocusNode(QStringLiteral("appbar-") + key, this);
    connect(node, &ui::FocusNode::focusChanged, this, [this, key, node](bool) {
        // Stored before the signal goes out, because the repaint that follows reads this flag.
        buttonFocused.insert(key, node->hasFocus());
        emit buttonFocusChanged(key);
    });
    buttonFocusNodes.insert(key, node);
    return node;
}

HomeAppBar::HomeAppBar(QWidget* parent) : QWidget(parent), state_(new HomeAppBarState(this)) {
    setFocusPolicy(Qt::NoFocus);
    logo_ = QPixmap(assets::assetFile(QStringLiteral("assets/images/logo.png")));
    // A loaded avatar repaints just the user button's face; no width depends on the image, so no
    // layout is needed.
    connect(&avatar_, &ui::NetworkImage::ready, this, [this] {
        if (MyMaterialButton* b = buttons_.value(QStringLiteral("wode"))) {
            if (b->content()) b->content()->update();
        }
    });
    // Every button has its tracked node from the first build on.
    for (const QString& key : HomeAppBarState::buttonKeys()) _buildContainer(key);
    connect(state_, &HomeAppBarState::buttonFocusChanged, this, [this](const QString& key) {
        if (MyMaterialButton* b = buttons_.value(key)) {
            if (b->content()) b->content()->update();
        }
        update();
    });
    connect(state_, &HomeAppBarState::userChanged, this, [this] { showUser(); });
    connect(state_, &HomeAppBarState::timeChanged, this,
            [this] { update(statusRect().toAlignedRect()); });
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    // Has to come after the buttons are made, since relayout() skips a key that has no button.
    relayout();
    state_->initState();
}

// Gives the button no geometry; that is left to relayout(). The press handler keeps its own copy
// of the route.
void HomeAppBar::_buildContainer(const QString& key) {
    const ButtonSpec& layout = specOf(key);
    const QString route = QString::fromLatin1(layout.route);
    auto* face = new ButtonFace(state_, key, &avatar_);
    auto* button = new MyMaterialButton(
        face, state_->getFocusNode(key), [](bool) {},
        [route] { kit::Navigator::instance().push(route); }, ButtonShape::stadium(), this);
    buttons_.insert(key, button);
}

void HomeAppBar::showUser() {
    // The image is loaded again only when its address differs from the one shown, so a login event
    // for the same user costs no second load. The layout below runs in either case, as the name
    // may have changed.
    if (state_->userAvatar != shownAvatar_) {
        shownAvatar_ = state_->userAvatar;
        if (shownAvatar_)
            avatar_.load(*shownAvatar_, ui::w(kIconSize), ui::NetworkImage::Fit::Bound, false);
        else
            avatar_.clear();
    }
    relayout();
    update();
}

QString HomeAppBarState::getUserName() const {
    // Until the first fetch has ended the nickname is empty too, so the button starts with the
    // translated label.
    if (!userNickName.isEmpty()) return userNickName + QLatin1Char(' ');
    return kit::tr("مىنىڭ");
}

double HomeAppBarState::getWidth(const QString& label) {
    return 80 + views::boundingTextSize(label, kButtonLabelSize, 1500).width();
}

// A state not named here, "wifi" included, gets the Wi-Fi icon.
char32_t HomeAppBarState::getNetIcon(const QString& state) {
    if (state == QLatin1String("4G")) return IconFont::Glyph::Net4G;
    if (state == QLatin1String("ethernet")) return IconFont::Glyph::NetEthernet;
    if (state == QLatin1String("none")) return IconFont::Glyph::NetNone;
    return IconFont::Glyph::NetWifi;
}

void HomeAppBarState::updateTime() {
    // The clock reads the time every 10 s and its text changes once a minute: repainting an
    // unchanged text would be five of every six of the idle home page's frames.
    const QString text = kit::Time::now().toString(QStringLiteral("HH:mm"));
    // The desktop has no native side to ask for the connection kind: netState stays "wifi".
    if (text == clockText) return;
    clockText = text;
    emit timeChanged();
}

// An empty outer answer leaves name and avatar as they were and emits nothing. An answer without a
// map clears both, and one with a map replaces both. An "avator" entry counts even when its value
// is empty; the user icon comes back only when the entry is missing.
QCoro::Task<> HomeAppBarState::updateUserName() {
    const auto answer = co_await kit::guarded(this, [] { return GetUserName(); });
    if (!answer) co_return;
    const std::optional<QMap<QString, QString>>& result = *answer;
    if (!result) {
        userNickName.clear();
        userAvatar.reset();
    } else {
        userNickName = result->value(QStringLiteral("nickName"));
        userAvatar = result->contains(QStringLiteral("avator"))
                         ? std::optional<QString>(result->value(QStringLiteral("avator")))
                         : std::nullopt;
    }
    emit userChanged();
}

QRectF HomeAppBar::logoRect() const {
    const double top = (height() - ui::w(kLogoHeight)) / 2;
    return QRectF(ui::w(kBarPadding), top, ui::w(kLogoWidth), ui::w(kLogoHeight));
}

QRectF HomeAppBar::statusRect() const {
    return QRectF(width() - ui::w(kBarPadding) - ui::w(kStatusWidth), 0, ui::w(kStatusWidth),
                  height());
}

// Worked out from the constants, not from height(), so it needs no bar: (110 - 60) / 2 = 25 at
// scale 1.
double HomeAppBar::buttonsTop() {
    return (ui::w(kHeight) - ui::w(kButtonHeight)) / 2;
}

void HomeAppBar::relayout() {
    // The size is set first because logoRect() and statusRect() measure from width() and height().
    setFixedSize(int(std::lround(ui::w(1920))), int(std::lround(ui::w(kHeight))));
    const double buttonH = ui::w(kButtonHeight);
    const double top = buttonsTop();
    // The box width includes a margin on both sides. At scale 1 the history box starts at 40 + 280
    // + 10 = 330 and is 197 wide, so its button starts at 340 and is 177 wide, and the search box
    // starts at 527.
    auto place = [&](const QString& key, double left, double boxWidth) {
        MyMaterialButton* b = buttons_.value(key);
        if (!b) return;
        const double inner = boxWidth - 2 * ui::w(kSideMargin);
        b->setGeometry(ui::edgeRect(left + ui::w(kSideMargin), top, inner, buttonH));
        if (b->content()) b->content()->setGeometry(b->rect());
    };
    // From the left: logo, history, search; from the right: status, user, VIP.
    double left = logoRect().right() + ui::w(kSideMargin);
    for (const char* key : {"lishi", "search"}) {
        const double width = ui::w(specOf(QString::fromLatin1(key)).width);
        place(QString::fromLatin1(key), left, width);
        left += width;
    }
    // Boxes are taken off from the right, so a longer name moves the VIP button left and never the
    // status area. At scale 1 the status starts at 1690; a name 120 wide makes a user box of 80 +
    // 120 + 30 = 230 from 1460, and the VIP box starts at 1280.
    double right = statusRect().left();
    const double userWidth = ui::w(HomeAppBarState::getWidth(state_->getUserName()) + 30);
    right -= userWidth;
    place(QStringLiteral("wode"), right, userWidth);
    const double vipWidth = ui::w(specOf(QStringLiteral("vip")).width);
    right -= vipWidth;
    place(QStringLiteral("vip"), right, vipWidth);
}

void HomeAppBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!logo_.isNull()) {
        const QRectF box = logoRect();
        // The logo keeps its proportions and is centred in its box: at scale 1 a 400 by 200
        // picture becomes 140 by 70 and starts at 110.
        QSizeF size = QSizeF(logo_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.drawPixmap(target, logo_, QRectF(logo_.rect()));
    }
    const QRectF status = statusRect();
    const double icon = ui::w(kIconSize);
    const QRectF iconBox(status.left(), (height() - icon) / 2, icon, icon);
    const QString& net = state_->netState;
    IconFont::paint(p, iconBox, IconFont::text(HomeAppBarState::getNetIcon(net)),
                    net == QLatin1String("none") ? QColor(Qt::red) : QColor(Qt::white), icon);
    QFont clockFont = font();
    clockFont.setPixelSize(ui::fontPixelSize(28));
    p.setFont(clockFont);
    p.setPen(Qt::white);
    // The clock shares its box with the network icon, which holds the left edge. AlignAbsolute
    // keeps the text at the right edge even in a right-to-left layout.
    p.drawText(status, Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute, state_->clockText);
}
