// The user centre: an SMS login on the number pad, the membership page and its payment QR, a
// title visited and added to the favourites showing in the history and the favourites, and the
// logout.

#include "browser_checks.h"
#include "journey.h"

#include "views/view_style.h"

#include <QProcess>
#include <QTest>

namespace {

using views::kPurple;

// A translucent colour laid over an opaque one, as the painter blends them.
constexpr QRgb over(QRgb top, QRgb ground) {
    const int a = qAlpha(top);
    const auto mix = [a](int t, int g) { return (t * a + g * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(top), qRed(ground)), mix(qGreen(top), qGreen(ground)),
                mix(qBlue(top), qBlue(ground)));
}

// The login page's looks: a field's blue border, its border while focused (the pressed gold
// over the page), the pressed gold over a blue button.
constexpr QRgb kBlue = 0xFF2D6CDF;
constexpr QRgb kFieldFocus = over(views::kGoldPressed, views::kAccountBackground);
constexpr QRgb kOverBlue = over(views::kGoldPressed, kBlue);
// The pressed gold over the WeChat button's green, the mode on.
constexpr QRgb kOverGreen = over(views::kGoldPressed, 0xFF1AAD19);
const QRect kWeChatButton(840, 200, 307, 133);
const QRect kPhoneField(270, 195, 410, 85);
const QRect kCodeField(430, 295, 250, 85);
const QRect kLoginButton(270, 455, 410, 85);
const QRect kCodeButton(270, 295, 155, 85);
const QRect kPadOne(470, 178, 113, 72);
const QRect kVipButton(250, 140, 210, 200);
const QRect kLoginPanelButton(900, 470, 280, 90);
// The home page's top bar user button and its first tab.
const QRect kUserButton(1020, 20, 110, 56);
const QRect kFirstTab(1080, 80, 135, 62);
// The first card of the history and the favourites, on their pages' ground; the area that the
// card and its title fill, and whose edge runs on the ground around them, the card focused or
// not.
const QRect kFirstCard(1060, 155, 190, 270);
const QRect kFirstCardArea(1046, 150, 202, 310);
constexpr QRgb kListGround = views::kPageBackground;
// The title of the home page's first banner.
constexpr qint64 kBannerTitle = 1001;

const QStringList kPadTo2468{"Right", "Return", "Down", "Left", "Return", "Right",
                             "Right", "Return", "Down", "Left", "Return"};

// The payment QR on the screen, read by a QR reader as a phone's camera would. The order's
// reply comes before the frame that draws its code: the screen is read again until the code
// shows or the deadline passes.
// The WeChat page's stand-in QR in the login page's square.
QString qrPagePainted(Journey& j) {
    const QRect square(274, 194, 398, 398);
    if (!Journey::pollUntil([&] { return browser_checks::qrShown(j.grab(), square); }))
        return QStringLiteral("the QR page is not painted in its square");
    const QString warning = browser_checks::webEngineStartWarning(j.host().log());
    if (!warning.isEmpty()) return warning;
    return {};
}

QString qrShowsOrder(Journey& j) {
    const QString path = Journey::shotPath(QStringLiteral("vip"));
    QString text, error;
    const bool shown = Journey::pollUntil(
        [&] {
            j.grab().save(path);
            QProcess zbar;
            zbar.start(QStringLiteral("zbarimg"),
                       {QStringLiteral("-q"), QStringLiteral("--raw"), path});
            if (!zbar.waitForStarted(Journey::kDeadlineMs)) {
                error =
                    QStringLiteral("zbarimg did not start (scripts/setup installs zbar-tools): ") +
                    zbar.errorString();
                return true;
            }
            if (!zbar.waitForFinished(Journey::kDeadlineMs)) {
                error = QStringLiteral("zbarimg hung");
                return true;
            }
            text = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
            return text.startsWith(QStringLiteral("weixin://wxpay/bizpayurl?pr="));
        },
        100);
    if (!error.isEmpty()) return error;
    if (shown) return {};
    return QStringLiteral("the screen's QR reads \"%1\"").arg(text);
}

}  // namespace

class AccountJourney : public QObject {
    Q_OBJECT

  private slots:
    void loginMembershipListsAndLogout() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
        // The sample account's favourites hold the first banner's title: out it goes, so that the
        // journey adds it.
        j.service().setFavourite(kBannerTitle, false);
        const QString info = QStringLiteral("/app_tv_v1/user/info");
        QString visited;
        const std::vector<Step> steps{
            {"start",
             {},
             {Await::route("/"), Await::reply("/app_tv_v1/home/Home"),
              Await::request("/images/banner/1001.jpg")},
             "account-home"},
            // The top bar's user button sits above the first tab.
            {"the user centre",
             {"Up", "Return"},
             {Await::route("/user-center"), Await::request(info), Await::log(info + " -> 200")},
             "user-centre-out",
             true,
             // Logged out, the login button takes the focus; this page's focus look is purple.
             kLoginPanelButton,
             kPurple},
            // The WeChat page in its web view: the window is made anew for it before it loads.
            // QtWebEngine paints it with the shared GL context made for it, and warns of none.
            {"the login page",
             {"Return"},
             {Await::route("/login"), Await::newWindow(), Await::request("/connect/qrconnect")},
             {},
             false,
             {},
             0,
             qrPagePainted},
            // The page gives the button of the mode shown the focus, never the back button. Its
            // focus looks are gold at 60 % over the buttons, and the fields' borders turn from
            // blue.
            {"the WeChat button", {}, {}, "login", true, kWeChatButton, kOverGreen},
            {"the phone login", {"Down", "Return"}, {}, {}, true, kPhoneField, kBlue},
            {"the login button", {"Left"}, {}, {}, true, kLoginButton, kOverBlue},
            {"the code button", {"Up"}, {}, {}, true, kCodeButton, kOverBlue},
            // Up from the code field: the back button lies nearer the code button's column.
            {"the code field", {"Right"}, {}, {}, true, kCodeField, kFieldFocus},
            {"the phone field", {"Up"}, {}, {}, true, kPhoneField, kFieldFocus},
            {"its number pad", {"Return"}, {Await::route("ShowNumberKeyboard")}},
            // The pad focuses its first key by itself, 100 ms after it opens.
            {"the pad's first key", {}, {}, {}, true, kPadOne},
            {"eleven digits",
             QStringList(11, QStringLiteral("Return")) +
                 QStringList{"Down", "Down", "Down", "Return"},
             {Await::popped("ShowNumberKeyboard")}},
            {"the number is in", {}, {}, {}, true, kPhoneField, kFieldFocus},
            // Down meets the code field first (the row's first in tree order); the code
            // button lies left of it.
            {"ask for the code",
             {"Down", "Left", "Return"},
             {Await::request("/app_tv_v1/sms/get_code", {{"phone", "11111111111"}}),
              Await::route("ShowSuccessDialog"), Await::popped("ShowSuccessDialog")}},
            // The counting button takes no focus: the code field has it once the notice goes.
            {"the code field", {}, {}, "login-code", true, kCodeField, kFieldFocus},
            {"its number pad", {"Return"}, {Await::route("ShowNumberKeyboard")}},
            // The pad focuses its first key by itself, 100 ms after it opens.
            {"the pad's first key", {}, {}, {}, true, kPadOne},
            {"2468",
             kPadTo2468 + QStringList{"Down", "Down", "Return"},
             {Await::popped("ShowNumberKeyboard")}},
            {"the code is in", {}, {}, {}, true, kCodeField, kFieldFocus},
            // The user centre asks who is logged in as the login completes, while the page's
            // notice still stands: the request, not its line, since the line may come before
            // or after the page closes. Back on the user centre, the membership button has the
            // focus.
            {"log in",
             {"Down", "Return"},
             {Await::request("/app_tv_v1/login/app_sms_login", {{"code", "2468"}}),
              Await::request(info), Await::popped("/login")},
             "user-centre-in",
             true,
             kVipButton,
             kPurple},
            {"the membership page",
             {"Return"},
             {Await::route("/vip-center"), Await::request("/app_tv_v1/TvVip/add"),
              Await::reply("/app_tv_v1/TvVip/add")},
             "vip",
             true,
             {},
             0,
             qrShowsOrder},
            {"back to the user centre", {"Escape"}, {Await::popped("/vip-center")}},
            // The user centre's icons are gold too: the look is awaited where it lands, on the
            // top bar's user button.
            {"home",
             {"Escape"},
             {Await::popped("/user-center")},
             "account-home-again",
             true,
             kUserButton},
            {"the first tab", {"Down"}, {}, {}, true, kFirstTab},
            // The first banner under it.
            {"a title",
             {"Down", "Return"},
             // The route last: its id is the title's.
             {Await::request("/app_tv_v1/video/player_sign_status"),
              Await::route("/video-detail?id=")},
             "account-detail",
             true,
             {},
             0,
             [&visited](Journey& j) {
                 visited = j.idInLastMatch();
                 return visited == QString::number(kBannerTitle)
                            ? QString()
                            : QStringLiteral("the banner opened \"%1\"").arg(visited);
             }},
            // The favourite button sits beside the play button.
            {"add it to the favourites",
             {"Left", "Return"},
             // Its notice closes itself after a while by going back, whatever is on top then:
             // Back waits until it has.
             {Await::request("/app_tv_v1/video/video_collection_add"),
              Await::reply("/app_tv_v1/video/video_collection_add"),
              Await::route("ShowSuccessDialog"), Await::popped("ShowSuccessDialog")},
             {},
             true,
             {},
             0,
             [&visited](Journey& j) {
                 return j.service().isFavourite(visited.toLongLong())
                            ? QString()
                            : QStringLiteral("the service holds no favourite ") + visited;
             }},
            {"home again", {"Escape"}, {Await::popped("/video-detail")}},
            {"the first tab again", {"Up"}, {}, {}, true, kFirstTab},
            // Logged in, the page gives the membership button the focus once it knows.
            {"the user centre again",
             {"Up", "Return"},
             {Await::route("/user-center"), Await::log(info + " -> 200 {\"code\":1")},
             {},
             true,
             kVipButton,
             kPurple},
            // The page reads the history after it shows, and gives its first card, the newest
            // at the right end, the focus after the frame that shows it.
            {"the history",
             {"Right", "Return"},
             {Await::route("/history"), Await::drawn(kFirstCardArea, kListGround)}},
            {"its first card", {}, {}, "history", true, kFirstCard},
            {"is the title visited",
             {"Return"},
             {Await::route("/video-detail?id=")},
             {},
             false,
             {},
             0,
             [&visited](Journey& j) {
                 return j.idInLastMatch() == visited
                            ? QString()
                            : QStringLiteral("the history opened ") + j.idInLastMatch();
             }},
            {"back to the history", {"Escape"}, {Await::popped("/video-detail")}},
            {"back to the user centre", {"Escape"}, {Await::popped("/history")}},
            {"the favourites",
             {"Right", "Return"},
             {Await::route("/collect"), Await::reply("/app_tv_v1/user2/video_collection_list"),
              Await::drawn(kFirstCardArea, kListGround)}},
            {"its first card", {}, {}, "favourites", true, kFirstCard},
            {"is the title added",
             {"Return"},
             {Await::route("/video-detail?id=")},
             {},
             false,
             {},
             0,
             [&visited](Journey& j) {
                 return j.idInLastMatch() == visited
                            ? QString()
                            : QStringLiteral("the favourites opened ") + j.idInLastMatch();
             }},
            {"back to the favourites", {"Escape"}, {Await::popped("/video-detail")}},
            {"back to the user centre", {"Escape"}, {Await::popped("/collect")}},
            // The page logs out behind a waiting notice and asks for no focus after it.
            {"log out",
             {"Right", "Right", "Right", "Return"},
             {Await::request("/app_tv_v1/login/app_out_login"),
              Await::log("did remove ShowWaitingDialog")},
             "user-centre-after",
             false},
            {"home, logged out",
             {"Escape"},
             {Await::popped("/user-center")},
             {},
             true,
             kUserButton},
            // The service no longer knows the program: logged out, the login button takes the
            // focus.
            {"the user centre, logged out",
             {"Return"},
             {Await::route("/user-center"), Await::log(info + " -> 200 {\"code\":2")},
             "user-centre-out-again",
             true,
             kLoginPanelButton,
             kPurple},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
    }
};

QTEST_MAIN(AccountJourney)
#include "test_journey_account.moc"
