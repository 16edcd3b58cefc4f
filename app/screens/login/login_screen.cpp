/*
 * Builds and runs the login page, painted with QPainter and placed from design rectangles scaled
 * to the window. The constructor makes the state and its controller, builds the widgets,
 * subscribes to the controller's values and then starts the browser. After that, presses and typed
 * text change controller values, and a changed value runs applyState, which shows, hides, places
 * and repaints the parts. A browser address accepted by loginCodeOf, or a press on the login
 * button, passes its code to the controller, which completes the login.
 */
#include "screens/login/login_screen.h"

#include "providers/base_provider.h"
#include "providers/user_provider.h"
#include "screens/login/painted_button.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/number_keyboard.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/first_focus.h"
#include "views/icon_font.h"
#include "views/my_focus_node.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include "kit/config.h"
#include "kit/console.h"
#include "kit/frame_scheduler.h"
#include "kit/guard.h"
#include "kit/http_client.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

#include <optional>

namespace {

using kit::print;

// QColor built straight from a QRgb drops the alpha byte, so the first four colours are painted
// opaque. kFocus goes through QColor::fromRgba, which keeps its alpha, because it is laid over a
// face already painted.
constexpr QRgb kWeChatGreen = 0xFF1AAD19;
constexpr QRgb kBlue = 0xFF2D6CDF;
constexpr QRgb kDarkGrey = views::kRestGrey;
constexpr QRgb kHintGrey = 0xFF8A8A8A;
constexpr QRgb kFocus = views::kGoldPressed;

// Design rectangles of the page's parts.
const QRectF kFormPanel(260, 180, 900, 820);
const QRectF kFormHeading(260, 190, 900, 70);
// The square and the form's parts share the column from x 410 to 1010. They can overlap because
// applyState shows the one or the other.
const QRectF kSquare(410, 290, 600, 600);
const QRectF kPhoneField(410, 300, 600, 110);
// The code row fills the phone field's width: the button covers 410 to 630, 20 stay free, and the
// field runs from 650 to 1010.
const QRectF kCodeButton(410, 450, 220, 110);
const QRectF kCodeField(650, 450, 360, 110);
const QRectF kNote(410, 590, 600, 70);
const QRectF kLoginButton(410, 690, 600, 110);
const QRectF kWeChatButton(1260, 300, 460, 200);
const QRectF kPhoneButton(1260, 560, 460, 200);

// The note under the phone fields: a few lines of plain text, right to left, wrapped at words.
void drawNote(QPainter& p, const QRectF& box, const QString& text, double size,
              const QColor& colour, Qt::Alignment align) {
    p.setFont(views::uiFont(size));
    p.setPen(colour);
    // Without AlignAbsolute Qt mirrors horizontal alignment for right-to-left text, and AlignRight
    // would put the note on the left.
    QTextOption option(align | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WordWrap);
    p.drawText(box, text, option);
}

}  // namespace

// --- state ---

LoginScreenState::LoginScreenState(LoginScreen* page)
    : QObject(page),
      page_(page),
      browserController_(std::make_unique<browser::BrowserController>()) {}

LoginScreenState::~LoginScreenState() = default;

// The provider must be registered before the controller, because the controller's constructor
// looks UserProvider up in the registry.
void LoginScreenState::build() {
    auto& registry = kit::Registry::instance();
    registry.putNew<UserProvider>();
    c_ = registry.putNew<LoginScreenController>();
}

void LoginScreenState::initState() {
    kit::spawn(firstLoad(), QStringLiteral("firstLoad"));
}

// Starts the browser, waits kLoadDelayMs, then loads the QR page. The rebuild at the start shows
// the spinner, and the one after the delay replaces it once the browser is ready. Each await is
// followed by a check that ends the coroutine before page_ is used again.
QCoro::Task<> LoginScreenState::firstLoad() {
    page_->rebuild();
    auto* browser = browserController_.get();
    const std::optional<bool> ready = co_await kit::guarded(this, browser->initialize());
    // Without a browser the panel keeps its spinner; the phone mode still works.
    if (!ready || !*ready) co_return;
    if (!co_await kit::guarded(this, kit::delay(kLoadDelayMs, this))) co_return;
    page_->rebuild();
    co_await loadWebView();
}

// Runs at the end of firstLoad and again on a press of the WeChat button. A press that comes
// before the browser is ready returns here at once, and firstLoad still loads the page later.
QCoro::Task<> LoginScreenState::loadWebView() {
    auto* browser = browserController_.get();
    if (!browser->isReady()) co_return;
    // The old page's listener must not hear the new page's addresses as a login.
    browser->setUrlListener({});
    // Whether the page loaded or not, the listener waits for the next address.
    const std::optional<bool> loaded =
        co_await kit::guarded(this, browser->loadUrl(QUrl(qrConnectAddress())));
    // Only an empty optional stops here. The bool inside is not read, so a failed load still gets
    // its listener.
    if (!loaded) co_return;
    QPointer<LoginScreenState> self(this);
    // The listener holds a QPointer instead of a bare this, so an address reported after the state
    // is gone is dropped.
    browser->setUrlListener([self](const QString& address) {
        if (self) self->onAddressChanged(address);
    });
    print(QStringLiteral("----hello003"));
    page_->rebuild();
}

// Used both to build the QR address and to check the redirect, so the two cannot drift apart. The
// path begins with a slash, so the base address must end without one.
QUrl LoginScreenState::redirectUri() {
    return QUrl(BaseProvider::baseAddress() + kRedirectPath);
}

// Joined by hand to keep the parameters in a fixed order. The configured page must have no query
// of its own, since "?appid=" is appended to it directly.
QString LoginScreenState::qrConnectAddress() {
    const QUrl page = kit::config::wechatQrConnect();
    QString address = page.toString(QUrl::FullyEncoded);
    address += QStringLiteral("?appid=") +
               QString::fromLatin1(kit::formEncode(kit::config::wechatAppId()));
    address += QStringLiteral("&response_type=code&scope=snsapi_login");
    address += QStringLiteral("&state=") +
               QString::fromLatin1(kit::formEncode(kit::config::wechatState()));
    address +=
        QStringLiteral("&redirect_uri=") +
        QString::fromLatin1(QUrl::toPercentEncoding(redirectUri().toString(QUrl::FullyEncoded)));
    // The fragment has to come last, because whatever follows the # no longer belongs to the
    // query.
    address += QStringLiteral("#wechat_redirect");
    return address;
}

// Compares the address part by part instead of by text prefix, so a different host, port or path
// cannot pass by merely starting alike. Scheme and host ignore case; the path and state do not.
std::optional<QString> LoginScreenState::loginCodeOf(const QUrl& address) {
    const QUrl expected = redirectUri();
    if (!address.isValid()) return std::nullopt;
    if (address.scheme().toLower() != expected.scheme().toLower()) return std::nullopt;
    if (address.host().toLower() != expected.host().toLower()) return std::nullopt;
    const int defaultPort = expected.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    if (address.port(defaultPort) != expected.port(defaultPort)) return std::nullopt;
    if (address.path(QUrl::FullyDecoded) != expected.path(QUrl::FullyDecoded)) return std::nullopt;
    const QUrlQuery query(address);
    // queryItemValue gives an empty string for a missing item, so presence is tested first and an
    // absent state is never compared as if it were an empty one.
    if (!query.hasQueryItem(QStringLiteral("state")) ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) !=
            kit::config::wechatState())
        return std::nullopt;
    // If the query repeats the code item, Qt returns the first value.
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) return std::nullopt;
    return code;
}

// Runs for each address reported, most of which need not be a login. The address can carry the
// code, so it is printed through redactedUrl, and the later line prints only a label.
void LoginScreenState::onAddressChanged(const QString& address) {
    const QUrl url(address);
    print(kit::config::redactedUrl(url));
    const std::optional<QString> code = loginCodeOf(url);
    if (!code) return;
    print(QStringLiteral("code "));
    // The browser can still report an address when the controller has left the registry; such a
    // login has nobody to complete it.
    if (!kit::isRegistered<LoginScreenController>()) return;
    auto controller = kit::find<LoginScreenController>();
    // The listener is a plain callback and cannot await, so the login is spawned. The same
    // redirect reported twice is harmless, as the controller remembers used codes.
    kit::spawn(controller->loginWebByCode(*code), QStringLiteral("loginWebByCode"));
}

// An untouched field holds its hint as its value, so text equal to the hint counts as nothing
// typed.
bool LoginScreenState::phoneReady(const QString& phone) const {
    if (phone.isEmpty() || phone == c_->phoneHint) {
        ShowErrorDialog(kit::tr("تېلىفۇن نۇمۇرىڭىزدا خاتالىق بار"));
        return false;
    }
    // Only the length is tested here: 10 characters are refused and 11 go on to the server.
    if (phone.size() < 11) {
        ShowErrorDialog(kit::tr("تېلىفۇن نۇمۇرىڭىزنى تولۇق كىرگۈزۈڭ"));
        return false;
    }
    return true;
}

// Asks the server for an SMS code, then starts the countdown and moves the focus to the code
// field. The phone check comes before the in-flight check, so a wrong number is reported first.
QCoro::Task<> LoginScreenState::sendCodeRequest() {
    // Copying the shared pointer keeps the controller alive across the await, so isClosed() can be
    // asked afterwards.
    auto c = c_;
    const QString phone = c->phone();
    if (!phoneReady(phone)) co_return;
    // One request at a time: a second press while the first is under way ends here without a
    // dialog.
    if (codeRequesting_) co_return;
    codeRequesting_ = true;
    auto provider = c->userProvider;
    const QPointer<kit::Route> waiting = ShowWaitingDialog();
    const auto reply = co_await kit::guarded(this, [&] { return provider->getCode(phone); });
    // The waiting dialog is closed before the early return below, so it goes away even when no
    // reply came.
    CloseWaitingDialog(waiting);
    if (!reply || c->isClosed()) co_return;
    codeRequesting_ = false;
    // Both conditions are needed: isOk() judges the reply as a whole, and the code inside the body
    // has to be 1.
    if (reply->isOk() && reply->hasCode(1)) {
        ShowSuccessDialog(kit::tr("ئۇچۇر يوللاش ئۇتۇقلۇق بولدى"));
        initTimer();
        // The counting button takes no focus: the code it sent is what the viewer types next.
        // Under the notice the request is remembered and the field has the focus when it closes.
        if (page_ && page_->codeField_ && page_->codeField_->focusNode())
            page_->codeField_->focusNode()->requestFocus();
    } else {
        ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
    }
}

void LoginScreenState::initTimer() {
    c_->startCountdown();
}

QCoro::Task<> LoginScreenState::sendLoginRequest() {
    auto c = c_;
    // Asked before the field checks, so a press during a running login shows no error dialog. The
    // controller tests the same flag again in complete().
    if (c->isCompleting()) co_return;
    const QString phone = c->phone();
    const QString code = c->code();
    if (!phoneReady(phone)) co_return;
    if (code.isEmpty() || code == c->codeHint) {
        ShowErrorDialog(kit::tr("تەستىق كودىدا خاتالىق بار"));
        co_return;
    }
    // Three characters are refused and four pass; the server decides whether the code is right.
    if (code.size() < 4) {
        ShowErrorDialog(kit::tr("تەستىق كودىنى تولۇق كىرگۈزۈڭ"));
        co_return;
    }
    co_await c->loginBySms(phone, code);
}

// --- page ---

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    // The page itself takes no focus. Focus belongs to the buttons' nodes, and setEntryFocus picks
    // the first of them.
    setFocusPolicy(Qt::NoFocus);
    state_ = new LoginScreenState(this);
    // Must come before buildViews, whose paint and press functions capture the controller by
    // value.
    state_->build();
    buildViews();
    auto c = state_->controller();
    // The values listed here are the ones whose change refreshes the page. A new controller value
    // read by a paint function has to be added, or its change stays unseen until something else
    // repaints.
    kit::rebuildOn(
        this, [this] { applyState(); }, c->isWeChatMode, c->countdownRunning, c->codeButtonText,
        c->phoneFocused, c->codeFocused, c->phone, c->code, c->qrImage);
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutViews(); });
    applyState();
    // Starts last, because the load calls rebuild() on the page and needs the widgets and the
    // first applyState to be in place.
    state_->initState();
}

LoginScreen::~LoginScreen() {
    // The browser view goes first, with its page and profile, while the page's widgets still
    // stand.
    delete state_;
    // applyState, layoutViews, paintEvent and showsSpinner test this pointer, so a call during the
    // rest of the teardown does not reach the deleted state.
    state_ = nullptr;
}

void LoginScreen::rebuild() {
    kit::FrameScheduler::instance().scheduleRebuild(this, [this] { applyState(); });
}

bool LoginScreen::showsSpinner() const {
    // isVisibleTo asks whether the box would show with the page, so the answer is right even
    // before the page itself is on screen.
    return browserBox_->isVisibleTo(const_cast<LoginScreen*>(this)) && state_ &&
           !state_->browserController()->isReady();
}

void LoginScreen::buildViews() {
    nodes_ = new QObject(this);
    auto c = state_->controller();
    QPointer<LoginScreen> self(this);

    back_ = new PageBackButton(this);

    // Makes both mode buttons. The paint function reads the mode when it runs, so one closure
    // draws the lit and the unlit face.
    auto modeButton = [this, c](bool weChat) {
        auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
        node->setDebugLabel(weChat ? QStringLiteral("wechat") : QStringLiteral("phone"));
        auto paint = [c, weChat](QPainter& p, const QRectF& box, bool focused) {
            const bool on = c->isWeChatMode() == weChat;
            QColor face = on ? QColor(weChat ? kWeChatGreen : kBlue) : QColor(kDarkGrey);
            views::fillRounded(p, box, ui::w(20), face);
            if (focused) views::fillRounded(p, box, ui::w(20), QColor::fromRgba(kFocus));
            const double icon = ui::w(90);
            const QRectF iconBox(box.right() - ui::w(30) - icon, box.center().y() - icon / 2, icon,
                                 icon);
            IconFont::paint(p, iconBox,
                            weChat ? IconFont::standard(IconFont::Standard::QrCode)
                                   : IconFont::standard(IconFont::Standard::Smartphone),
                            Qt::white, icon);
            // The text takes what the icon leaves. At scale 1 in a box 460 wide, the icon covers
            // 340 to 430 and the text 20 to 320, which leaves a gap of 20.
            const QRectF text(box.left() + ui::w(20), box.top() + ui::h(40),
                              iconBox.left() - box.left() - ui::w(40), ui::h(60));
            views::drawTextLine(p, text,
                                kit::tr(weChat ? "ئۈندىداردا كىرىش" : "يانفۇن نۇمۇرىدا كىرىش"), 40,
                                Qt::white, Qt::AlignRight | Qt::AlignVCenter);
            views::drawTextLine(p, text.translated(0, ui::h(70)),
                                kit::tr(weChat ? "بىخەتەر تىز ھەم قولايلىق"
                                               : "يانفۇنغا تەستىق نۇمۇرى ئەۋەتىپ كىرىسىز"),
                                22, on ? QColor(Qt::white) : QColor(kHintGrey),
                                Qt::AlignRight | Qt::AlignVCenter);
        };
        auto press = [this, c, weChat] {
            // The mode is set before any loading starts, so the panel changes at once and fills in
            // later. The handler does not ask whether the mode was already on: pressing WeChat
            // again loads a new QR code.
            c->isWeChatMode.set(weChat);
            if (!weChat) return;
            if (LoginScreenController::androidBranches)
                kit::spawn(c->getScanLoginParams(), QStringLiteral("getScanLoginParams"));
            else
                kit::spawn(state_->loadWebView(), QStringLiteral("loadWebView"));
        };
        return new PaintedButton(node, paint, press, this);
    };
    weChatButton_ = modeButton(true);
    phoneButton_ = modeButton(false);

    auto field = [this, c](bool isPhone) {
        auto* node = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
        node->setDebugLabel(isPhone ? QStringLiteral("phone-field") : QStringLiteral("code-field"));
        // The button's own focus flag is ignored. The frame follows the controller's phoneFocused
        // and codeFocused, which onFocus below sets.
        auto paint = [c, isPhone](QPainter& p, const QRectF& box, bool) {
            const bool focused = isPhone ? c->phoneFocused() : c->codeFocused();
            const QString value = isPhone ? c->phone() : c->code();
            const QString hint = isPhone ? c->phoneHint : c->codeHint;
            // A pen 4 wide draws 2 on each side of its path, so the path is moved in by 2 to keep
            // the frame inside the widget at scale 1.
            const QRectF inner = box.adjusted(2, 2, -2, -2);
            QPainterPath path;
            path.addRoundedRect(inner, ui::w(12), ui::w(12));
            p.setPen(QPen(focused ? QColor::fromRgba(kFocus) : QColor(kBlue), ui::w(4)));
            p.drawPath(path);
            views::drawTextLine(p, inner.adjusted(ui::w(24), 0, -ui::w(24), 0), value, 34,
                                value == hint ? QColor(kHintGrey) : QColor(Qt::white),
                                Qt::AlignRight | Qt::AlignVCenter);
        };
        // The keyboard is handed the controller's value object itself, not its current text, so
        // what is typed there reaches the page through rebuildOn.
        auto press = [c, isPhone] {
            if (isPhone)
                ShowNumberKeyboard(QStringLiteral("phone"), c->phoneHint, c->phone);
            else
                ShowNumberKeyboard(QStringLiteral("code"), c->codeHint, c->code);
        };
        auto* button = new PaintedButton(node, paint, press, this);
        button->onFocus = [c, isPhone](bool focused) {
            (isPhone ? c->phoneFocused : c->codeFocused).set(focused);
        };
        return button;
    };
    phoneField_ = field(true);
    codeField_ = field(false);

    auto* codeNode = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
    codeNode->setDebugLabel(QStringLiteral("code-button"));
    codeButton_ = new PaintedButton(
        codeNode,
        [c](QPainter& p, const QRectF& box, bool focused) {
            // Grey stands for a running countdown; applyState disables the button from the same
            // value, so look and behaviour agree.
            const bool enabled = !c->countdownRunning();
            views::fillRounded(p, box, ui::w(12), enabled ? QColor(kBlue) : QColor(kHintGrey));
            if (focused) views::fillRounded(p, box, ui::w(12), QColor::fromRgba(kFocus));
            views::drawTextLine(p, box.adjusted(ui::w(10), 0, -ui::w(10), 0),
                                kit::tr(c->codeButtonText()), 30, Qt::white);
        },
        [this] { kit::spawn(state_->sendCodeRequest(), QStringLiteral("sendCodeRequest")); }, this);

    auto* loginNode = new MyFocusNode(std::nullopt, QStringLiteral("0"), nodes_);
    loginNode->setDebugLabel(QStringLiteral("login-button"));
    loginButton_ = new PaintedButton(
        loginNode,
        [](QPainter& p, const QRectF& box, bool focused) {
            views::fillRounded(p, box, ui::w(12), QColor(kBlue));
            if (focused) views::fillRounded(p, box, ui::w(12), QColor::fromRgba(kFocus));
            views::drawTextLine(p, box, kit::tr("كىرىش"), 44, Qt::white);
        },
        [this] { kit::spawn(state_->sendLoginRequest(), QStringLiteral("sendLoginRequest")); },
        this);

    // The white square of the QR page: the browser view once it is ready, the spinner until then.
    browserBox_ = new QWidget(this);
    browserBox_->setFocusPolicy(Qt::NoFocus);
    qrBox_ = new QWidget(this);
    qrBox_->setFocusPolicy(Qt::NoFocus);
    // The box paints nothing: the QR image is drawn by the page beneath it, and mouse events pass
    // through.
    qrBox_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The first arrow key on an unfocused page: the phone field of the form, or the button of
    // the mode shown while the QR panel (which takes no keys) stands in its place.
    ui::setEntryFocus(this, [this, c]() -> ui::FocusNode* {
        if (!c->isWeChatMode() && phoneField_->isVisibleTo(this)) return phoneField_->focusNode();
        return (c->isWeChatMode() ? weChatButton_ : phoneButton_)->focusNode();
    });
    focusEntryOnceShown(this);
}

// Copies the controller's values onto the widgets. It sets everything from scratch each time, so
// it can run again at any moment without knowing what changed.
void LoginScreen::applyState() {
    if (!state_) return;
    auto c = state_->controller();
    const bool android = LoginScreenController::androidBranches;
    const bool weChat = c->isWeChatMode();
    const bool browserPanel = weChat && !android;
    const bool qrPanel = weChat && android;
    const bool form = !weChat;

    back_->setVisible(!android);
    for (QWidget* w : {static_cast<QWidget*>(phoneField_), static_cast<QWidget*>(codeField_),
                       static_cast<QWidget*>(codeButton_), static_cast<QWidget*>(loginButton_)})
        w->setVisible(form);
    codeButton_->setEnabledState(!c->countdownRunning());
    browserBox_->setVisible(browserPanel);
    qrBox_->setVisible(qrPanel);
    // view() can give null, and then there is nothing to place. The view is positioned in the
    // box's own coordinates, hence rect() and not geometry().
    if (QWidget* view = state_->browserController()->view(browserBox_)) {
        view->setGeometry(browserBox_->rect());
        view->setVisible(browserPanel);
    }
    layoutViews();
    update();
    // The buttons read the controller while painting, so a change of text or colour needs a
    // repaint even when no geometry moved.
    for (QWidget* w : findChildren<PaintedButton*>()) w->update();
}

void LoginScreen::layoutViews() {
    back_->move(qRound(ui::w(40)), views::belowTitleStrip(ui::h(30)));
    weChatButton_->setGeometry(views::scaledRect(kWeChatButton));
    phoneButton_->setGeometry(views::scaledRect(kPhoneButton));
    phoneField_->setGeometry(views::scaledRect(kPhoneField));
    codeField_->setGeometry(views::scaledRect(kCodeField));
    codeButton_->setGeometry(views::scaledRect(kCodeButton));
    loginButton_->setGeometry(views::scaledRect(kLoginButton));
    // The box gets its size before the browser view further down, which copies the box's rect.
    browserBox_->setGeometry(views::scaledRect(kSquare));
    qrBox_->setGeometry(views::scaledRect(kSquare));
    if (state_) {
        if (QWidget* view = state_->browserController()->view(browserBox_))
            view->setGeometry(browserBox_->rect());
    }
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Draws what lies behind the child widgets: background, title, heading, and the QR panel or the
// note. The buttons and fields paint themselves.
void LoginScreen::paintEvent(QPaintEvent*) {
    if (!state_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(views::kAccountBackground));
    auto c = state_->controller();
    views::drawTextLine(p, QRectF(0, ui::h(40), width(), ui::h(90)), kit::tr("ئەزالىققا كىرىمەن"),
                        50, Qt::white);

    const bool android = LoginScreenController::androidBranches;
    const QRectF heading = QRectF(views::scaledRect(kFormHeading));
    const QRectF square = QRectF(views::scaledRect(kSquare));
    if (c->isWeChatMode()) {
        views::drawTextLine(p, heading, kit::tr("ئاستىدىكى چاچما كودنى ئۈندىداردا سىكانىرلاڭ"), 34,
                            Qt::white);
        if (android) {
            p.fillRect(square, Qt::white);
            // Decoded from base64 on each paint. Text that is no valid PNG gives a null image, and
            // the white square stays empty.
            const QImage image =
                QImage::fromData(QByteArray::fromBase64(c->qrImage().toLatin1()), "PNG");
            // The inset leaves a white margin around the code: at scale 1 the 600 square holds an
            // image of 560.
            if (!image.isNull())
                p.drawImage(square.adjusted(ui::w(20), ui::w(20), -ui::w(20), -ui::w(20)), image);
        } else if (state_->browserController()->isReady()) {
            p.fillRect(square, Qt::white);
        } else {
            views::fillRounded(p, square, ui::w(12), QColor(0x80, 0x80, 0x80, 0x60));
            const double r = ui::w(40);
            p.setPen(QPen(QColor(Qt::white), ui::w(6), Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. The arc starts at the top and spans 270 degrees, leaving the upper right
            // quarter open.
            p.drawArc(QRectF(square.center() - QPointF(r, r), QSizeF(2 * r, 2 * r)), 90 * 16,
                      270 * 16);
        }
    } else {
        views::drawTextLine(p, heading, kit::tr("يانفۇن نۇمۇرى ۋە تەستىق كودى كىرگۈزۈپ كىرىڭ"), 34,
                            Qt::white);
        drawNote(p, QRectF(views::scaledRect(kNote)),
                 kit::tr("ياندىكى تەستىق كودىنى باسسىڭىز يانفۇنىڭىزغا تەستىق كودى  بارىدۇ"), 26,
                 QColor(kHintGrey), Qt::AlignRight | Qt::AlignVCenter);
    }
}
