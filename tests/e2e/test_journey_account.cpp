// The user centre: an SMS login on the number pad, the membership page and its payment QR, a
// title visited and added to the favourites showing in the history and the favourites, and the
// logout.

#include "journey.h"

#include <QProcess>
#include <QTest>

namespace {

constexpr QRgb kPurple = 0xFF6115B6;
// The login page's looks: a field's blue border, its border while focused, the focus gold at
// 60 % over a blue button.
constexpr QRgb kBlue = 0xFF2D6CDF;
constexpr QRgb kFieldFocus = 0xFF9D7E0D;
constexpr QRgb kOverBlue = 0xFFABA35A;
const QRect kBack(0, 32, 200, 40);
const QRect kPhoneField(270, 195, 410, 85);
const QRect kCodeField(430, 295, 250, 85);
const QRect kLoginButton(270, 455, 410, 85);
const QRect kCodeButton(270, 295, 155, 85);
const QRect kPadOne(470, 178, 113, 72);

const QStringList kPadTo2468{"Right", "Return", "Down", "Left", "Return", "Right",
                             "Right", "Return", "Down", "Left", "Return"};

// The payment QR in the last shot, read by a QR reader as a phone's camera would.
QString qrShowsOrder(Journey& j) {
    const QString path = Journey::shotPath(QStringLiteral("vip"));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), path});
    if (!zbar.waitForFinished(Journey::kDeadlineMs)) return QStringLiteral("zbarimg hung");
    const QString text = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    if (!text.startsWith(QStringLiteral("weixin://wxpay/bizpayurl?pr=")))
        return QStringLiteral("the shot's QR reads \"%1\"").arg(text);
    Q_UNUSED(j);
    return {};
}

}  // namespace

class AccountJourney : public QObject {
    Q_OBJECT

  private slots:
    void loginMembershipListsAndLogout() {
        Journey j;
        QVERIFY2(j.start(), qPrintable(j.failure()));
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
             QRect(900, 470, 280, 90),
             kPurple},
            // The WeChat page in its web view: the window is made anew for it before it loads.
            {"the login page",
             {"Return"},
             {Await::route("/login"), Await::newWindow(), Await::request("/connect/qrconnect")}},
            // The page gives nothing the focus: the first arrow finds the back button. Its focus
            // looks are gold at 60 % over the buttons, and the fields' borders turn from blue.
            {"the back button", {"Right"}, {}, "login", true, kBack},
            {"the phone login", {"Right", "Down", "Return"}, {}, {}, true, kPhoneField, kBlue},
            {"the login button", {"Left"}, {}, {}, true, kLoginButton, kOverBlue},
            {"the code button", {"Up"}, {}, {}, true, kCodeButton, kOverBlue},
            // Up from the code field: the back button lies nearer the code button's column.
            {"the code field", {"Right"}, {}, {}, true, kCodeField, kFieldFocus},
            {"the phone field", {"Up"}, {}, {}, true, kPhoneField, kFieldFocus},
            {"its number pad", {"Return"}, {Await::route("ShowNumberKeyboard")}},
            {"the pad's first key", {"Down"}, {}, {}, true, kPadOne},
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
            {"the code field", {"Right"}, {}, "login-code", true, kCodeField, kFieldFocus},
            {"its number pad", {"Return"}, {Await::route("ShowNumberKeyboard")}},
            {"the pad's first key", {"Down"}, {}, {}, true, kPadOne},
            {"2468",
             kPadTo2468 + QStringList{"Down", "Down", "Return"},
             {Await::popped("ShowNumberKeyboard")}},
            {"the code is in", {}, {}, {}, true, kCodeField, kFieldFocus},
            {"log in",
             {"Down", "Return"},
             {Await::request("/app_tv_v1/login/app_sms_login", {{"code", "2468"}}),
              Await::popped("/login"), Await::log(info + " -> 200 {\"code\":1")},
             "user-centre"},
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
            {"home", {"Escape"}, {Await::popped("/user-center")}, "account-home-again"},
            {"a title",
             {"Down", "Return"},
             {Await::route("/video-detail?id="),
              Await::request("/app_tv_v1/video/player_sign_status")},
             "account-detail",
             true,
             {},
             0,
             [&visited](Journey& j) {
                 visited = j.idInLastMatch();
                 return visited.isEmpty() ? QStringLiteral("no id in the route") : QString();
             }},
            // The favourite button sits beside the play button.
            {"add it to the favourites",
             {"Left", "Return"},
             {Await::request("/app_tv_v1/video/video_collection_add"),
              Await::reply("/app_tv_v1/video/video_collection_add")},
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
            {"the user centre again",
             {"Up", "Up", "Return"},
             {Await::route("/user-center"), Await::log(info + " -> 200 {\"code\":1")}},
            {"the history", {"Left", "Return"}, {Await::route("/history")}},
            {"its first card", {"Down"}, {}, "history"},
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
             {"Left", "Return"},
             {Await::route("/collect"), Await::reply("/app_tv_v1/user2/video_collection_list")}},
            {"its first card", {"Down"}, {}, "favourites"},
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
            {"log out",
             {"Right", "Right", "Right", "Return"},
             {Await::request("/app_tv_v1/login/app_out_login")},
             "user-centre-after"},
        };
        QVERIFY2(j.run(steps), qPrintable(j.failure()));
    }
};

QTEST_MAIN(AccountJourney)
#include "test_journey_account.moc"
