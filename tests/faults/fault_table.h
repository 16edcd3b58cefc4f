#pragma once
// The fault table: every request a built screen makes, each run against six faults of the
// content service. A row names the screen and the keys or call that send the request, the branch
// each fault must end in, the state a failure must leave as it was and what success looks like;
// run() plays one fault of a row from a fresh home page to a working retry.
//
// The program's own route table runs on the star and album pages' fixture (manual time); the
// routes a group does not test stand in as blank pages. The 30 s network time-out runs on the
// kit's timers, so the manual clock passes it at once; the service holds the late reply until
// the hooks are cleared, which lets it land at a moment the row chooses.

#include "../browse/star_album_fixture.h"
#include "sent_watch.h"

#include "providers/all_category_provider.h"
#include "providers/base_provider.h"
#include "providers/player_provider.h"
#include "providers/user_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"

#include "kit/http_client.h"

#include <unistd.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <map>

namespace faults {

enum class Fault { Late, Status500, Drop, Malformed, Code2, Closed };
inline constexpr Fault kFaults[] = {Fault::Late,      Fault::Status500, Fault::Drop,
                                    Fault::Malformed, Fault::Code2,     Fault::Closed};

inline const char* nameOf(Fault f) {
    switch (f) {
        case Fault::Late:
            return "late";
        case Fault::Status500:
            return "500";
        case Fault::Drop:
            return "drop";
        case Fault::Malformed:
            return "malformed";
        case Fault::Code2:
            return "code2";
        case Fault::Closed:
            return "closed";
    }
    return "?";
}

// What a failed request ends in. Shown: the late reply of a client without a time-out lands
// and is used.
enum class Branch { Error, Login, Logout, Print, Nothing, Shown };

inline const char* nameOf(Branch b) {
    switch (b) {
        case Branch::Error:
            return "error dialog";
        case Branch::Login:
            return "login-required dialog";
        case Branch::Logout:
            return "local logout";
        case Branch::Print:
            return "print";
        case Branch::Nothing:
            return "nothing";
        case Branch::Shown:
            return "shown";
    }
    return "?";
}

inline const QString kErrorText = QStringLiteral("خاتالىق كۆرۈلدى");

struct Row {
    QString name;      // the operation and its caller: screen, keys or call
    std::string path;  // the hook's path, with conditions where the screen sends others too
    std::function<void()> open;  // the screen, up to the moment before the request
    std::function<void()> send;  // the keys or the call that send it
    std::function<Branch(Fault)> expect;
    // What a failure must leave as it was, read after open(); failedState, when set, is what a
    // failure leaves instead (a first page that never came: nothing).
    std::function<QString()> state;
    std::optional<QString> failedState;
    std::function<bool()> succeeded;  // the retry's success once the hooks are cleared
    bool opensPage = false;           // send() pushes the page that makes the request
    bool noTimeout = false;           // the home-feed client: a late reply is only late
    bool reopenToRetry = false;       // the retry needs a new page (a one-attempt code)
    std::optional<QString> errorText = kErrorText;  // the error dialog's text; empty: any
    // How the page goes while its reply is out, when Back cannot take it (the home page at
    // the stack's root: Back there only warns before the program quits). Its Back is then
    // checked to warn and stay.
    std::function<void()> close = {};
    // Runs before the retry: a cache that kept the failed answer must let it go first.
    std::function<void()> beforeRetry = {};
    // A closed page's reply changes nothing but this work, kept alive on purpose.
    std::function<bool()> keptAlive = {};
};

// Captures what the program writes to standard output (its prints) between begin() and end().
class Prints {
  public:
    void begin() {
        file_.open();
        std::fflush(stdout);
        saved_ = ::dup(1);
        ::dup2(file_.handle(), 1);
    }
    QString end() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

  private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// The content of the newest route whose content is (or holds) a Page, dialogs above it or not.
template <class Page>
Page* page() {
    return support::newestContent<Page>();
}

struct App : star_album::BrowseApp {
    QObject context;
    SentWatch watch;
    std::map<QString, int> answered;  // replies that reached the client, by path

    // The program's route table, with blank pages for the routes in `blank`.
    explicit App(const QStringList& blank) {
        if (!kit::isRegistered<CurrentPlayerController>())
            kit::put(std::make_shared<CurrentPlayerController>());
        if (!kit::isRegistered<PlayerProvider>()) kit::put(std::make_shared<PlayerProvider>());
        if (!kit::isRegistered<AllCategoryProvider>())
            kit::put(std::make_shared<AllCategoryProvider>());
        if (!kit::isRegistered<AllCategoryScreenController>())
            kit::put(std::make_shared<AllCategoryScreenController>());
        std::vector<kit::RouteDef> table = buildRoutes();
        for (auto& def : table) {
            if (!blank.contains(def.name)) continue;
            const QString page = def.name;
            def.builder = [page] { return static_cast<QWidget*>(new PlaceholderPage(page)); };
            def.binding = {};
        }
        navigator().setRoutes(std::move(table));
        navigator().clearAndPush(QStringLiteral("/"));
        settle();
        QObject::connect(&kit::networkManager(), &QNetworkAccessManager::finished, &context,
                         [this](QNetworkReply* r) { ++answered[r->url().path()]; });
    }

    // Logged in as the service's own login does it, so a token an earlier logout revoked
    // is good again.
    void login() {
        BrowseApp::login();
        UserProvider provider;
        provider.onInit();
        fixture::run(provider.postLogin(fixture::q(svc->phone()), fixture::q(svc->smsCode())));
    }

    static QString bare(const std::string& path) {
        QString p = fixture::q(path.substr(0, path.find('?')));
        if (!p.startsWith(QLatin1String("/api.php"))) p.prepend(QLatin1String("/api.php"));
        return p;
    }
    size_t logged(const std::string& path) const {
        return svc->requests(path.substr(0, path.find('?'))).size();
    }
    int replies(const std::string& path) { return answered[bare(path)]; }

    static QWidget* dialogOf(const std::function<bool(QWidget*)>& is) {
        for (kit::Route* r : navigator().stack()) {
            if (!r->isDialog() || !r->content()) continue;
            if (is(r->content())) return r->content();
            for (QWidget* w : r->content()->findChildren<QWidget*>())
                if (is(w)) return w;
        }
        return nullptr;
    }
    static ErrorNoticeView* errorNotice() {
        return static_cast<ErrorNoticeView*>(
            dialogOf([](QWidget* w) { return dynamic_cast<ErrorNoticeView*>(w) != nullptr; }));
    }
    static bool loginPrompt() {
        return dialogOf([](QWidget* w) { return dynamic_cast<LoginPromptSheet*>(w) != nullptr; });
    }
    static bool loggedIn() {
        const auto token =
            services::SettingsStore::instance().text(QLatin1String(SettingsKeys::auth));
        return token && !token->isEmpty();
    }
    void back() { key(Qt::Key_Escape); }

    // Every request sent so far has been answered.
    bool quiet() { return support::waitFor(fixture::clientIdle); }
    // Back until at most `depth` routes are left; false when a press changed nothing.
    // Back, as often as pages above remain, with one spare press: the player page now and then
    // takes its first Back while its failed open is still winding down.
    bool backTo(int depth) {
        for (int i = 0, spare = 1; i < 8 && this->depth() > depth; ++i) {
            const int before = this->depth();
            back();
            if (this->depth() >= before && spare-- == 0) return false;
        }
        return this->depth() <= depth;
    }

    void install(Fault fault, const Row& row) {
        switch (fault) {
            case Fault::Late:
            case Fault::Closed:
                svc->setDelay(row.path, 600'000, 1);
                break;
            case Fault::Status500:
                svc->setFailStatus(row.path, 500);
                break;
            case Fault::Drop:
                svc->setDrop(row.path);
                break;
            // JSON that ends half-way, under the JSON content type.
            case Fault::Malformed:
                svc->setReply(row.path, "{\"code\":1,\"msg\":\"ok\",\"data\":{");
                break;
            case Fault::Code2:
                svc->setCode2(row.path);
                break;
        }
    }

    // One fault of one row; QVERIFY-style failures name the row and the fault.
    void run(const Row& row, Fault fault) {
        const QByteArray where =
            (row.name + QStringLiteral(" / ") + QString::fromLatin1(nameOf(fault))).toUtf8();
        QVERIFY2(fresh(), where + ": the previous case's requests were still out");
        row.open();
        settle();
        const QStringList stackBefore = names();
        const int depthBefore = depth();
        const QString stateBefore = row.state();
        const size_t sentBefore = logged(row.path);
        const int repliesBefore = replies(row.path);
        install(fault, row);

        Prints prints;
        prints.begin();
        row.send();
        bool sent = support::waitFor([&] { return logged(row.path) > sentBefore; });
        bool lateWaited = true;
        bool closed = true;
        bool noticed = true;
        if (sent && fault == Fault::Late) {
            if (!row.noTimeout)
                noticed = support::waitFor([&] { return watch.allSent(bare(row.path)); });
            advance(BaseProvider::kTimeoutMs + 1);
            if (row.noTimeout) {
                // Still waiting: nothing failed; the reply lands when the service lets it go.
                lateWaited = replies(row.path) == repliesBefore && dialogCount() == 0;
                svc->clearOverrides();
            }
        }
        const QStringList stackClosed =
            row.close ? stackBefore
                      : stackBefore.mid(0, row.opensPage ? depthBefore : depthBefore - 1);
        if (sent && fault == Fault::Closed) {
            if (row.close)
                row.close();
            else
                closed = backTo(row.opensPage ? depthBefore : depthBefore - 1);
            svc->clearOverrides();
        }
        const bool landed =
            sent && support::waitFor([&] { return replies(row.path) > repliesBefore; });
        for (int i = 0; i < 3; ++i) frame();
        const QString printed = prints.end();
        QVERIFY2(sent, where + ": the request was not sent");
        QVERIFY2(noticed, where + ": the client never saw its request go out");
        QVERIFY2(landed, where + ": no reply reached the client");
        QVERIFY2(lateWaited, where + ": a late reply without time-out failed early");
        QVERIFY2(closed, where + ": Back did not close the page");

        if (fault == Fault::Closed) {
            // The reply found its page gone: nothing shown, nothing changed below.
            QVERIFY2(dialogCount() == 0, where + ": a closed page's reply showed a dialog");
            QCOMPARE(names(), stackClosed);
            if (row.keptAlive)
                QVERIFY2(support::waitFor(row.keptAlive), where + ": kept-alive work did not run");
        } else {
            const Branch expected = row.expect(fault);
            const QByteArray branch = where + ": expected " + nameOf(expected);
            ErrorNoticeView* error = errorNotice();
            switch (expected) {
                case Branch::Error:
                    QVERIFY2(error, branch + ", no error dialog");
                    if (row.errorText && !row.errorText->isEmpty())
                        QCOMPARE(error->text(), *row.errorText);
                    break;
                case Branch::Login:
                    QVERIFY2(loginPrompt(), branch + ", no login dialog");
                    break;
                case Branch::Logout:
                    // Some logouts follow the press after a fixed wait: let the clock run.
                    QVERIFY2(support::waitFor([&] {
                                 advance(100);
                                 return !loggedIn();
                             }),
                             branch + ", still logged in");
                    break;
                case Branch::Print:
                    QVERIFY2(dialogCount() == 0, branch + ", a dialog opened");
                    QVERIFY2(!printed.trimmed().isEmpty(), branch + ", nothing printed");
                    break;
                case Branch::Nothing:
                    QVERIFY2(dialogCount() == 0, branch + ", a dialog opened");
                    break;
                case Branch::Shown:
                    QVERIFY2(dialogCount() == 0, branch + ", a dialog opened");
                    QVERIFY2(support::waitFor(row.succeeded),
                             branch + ", the late reply was not used");
                    break;
            }
            if (expected != Branch::Error) QVERIFY2(!error, branch + ", an error dialog opened");
            if (expected != Branch::Login)
                QVERIFY2(!loginPrompt(), branch + ", a login dialog opened");
            // A local logout is the one branch that changes the login on purpose.
            if (expected != Branch::Shown && expected != Branch::Logout)
                QCOMPARE(row.state(), row.failedState.value_or(stateBefore));
        }

        // Notices close themselves; a login prompt is cancelled as the viewer would.
        advance(3500);
        if (loginPrompt()) back();
        advance(3500);
        QVERIFY2(dialogCount() == 0, where + ": a dialog stayed open");
        svc->clearOverrides();
        if (row.opensPage) {
            QVERIFY2(backTo(depthBefore), where + ": Back did not close the page");
            QCOMPARE(names(), stackBefore);
        } else if (names() != stackBefore || row.reopenToRetry) {
            if (names() == stackBefore)
                QVERIFY2(backTo(depthBefore - 1), where + ": Back did not close the page");
            QVERIFY2(fresh(), where + ": the previous case's requests were still out");
            row.open();
            settle();
        }
        QCOMPARE(names(), stackBefore);

        // The action succeeds once the service is well again, and Back leaves the page.
        if (row.beforeRetry) row.beforeRetry();
        row.send();
        QVERIFY2(support::waitFor(row.succeeded), where + ": the retry did not succeed");
        advance(3500);
        if (dialogCount() > 0) advance(3500);
        // A page that closes itself on success (a login) has done Back's work already.
        const int depthAfter = depth();
        if (row.close) {
            back();
            QVERIFY2(depth() == depthAfter, where + ": Back on the home page left it at once");
            advance(2500);  // past the window in which a second Back would quit
        } else if (depthAfter > 1) {
            back();
            QVERIFY2(depth() < depthAfter, where + ": Back did nothing");
        }
    }
};

// The data of a table's test function: one case per row and fault, named "row / fault".
inline void addTableRows(const std::vector<Row>& rows) {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("fault");
    for (int r = 0; r < int(rows.size()); ++r)
        for (Fault f : kFaults)
            QTest::newRow(QStringLiteral("%1 / %2")
                              .arg(rows[r].name, QString::fromLatin1(nameOf(f)))
                              .toUtf8())
                << r << int(f);
}

// The test of one group's table: its `table` function plays every row against every fault. The
// group makes the application and its rows in initTestCase and drops both in cleanupTestCase.
class TableTest : public QObject {
    Q_OBJECT
  protected:
    std::unique_ptr<App> app;
    std::vector<Row> rows;

  private slots:
    void table_data() { addTableRows(rows); }
    void table() {
        QFETCH(int, row);
        QFETCH(int, fault);
        app->run(rows[row], Fault(fault));
    }
};

}  // namespace faults
