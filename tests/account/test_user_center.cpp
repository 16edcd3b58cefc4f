// The user centre and its controller against the local content service: how each
// user-information reply changes the page and the stored login, the newest-request rule, the
// logout (also after the page closed), the update check, the cache clearing, and the page by keys.

#include "account_fixture.h"

#include "screens/login/painted_button.h"

#include "kit/http_client.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEngine>
#include <QThreadPool>

using account::App;

namespace {

const std::string kInfoPath = "/app_tv_v1/user/info";
const std::string kLogoutPath = "/app_tv_v1/login/app_out_login";

// Both arguments are pasted in as raw JSON, so the caller picks the type as well as the value: "1"
// with its quotes gives a text vip_status, a bare 1 gives a number. The default uid is the text
// "42".
std::string infoReply(const std::string& vipStatus, const std::string& uid = R"("42")") {
    return R"({"code":1,"msg":"ok","data":{"uid":)" + uid +
           R"(,"nickname":"Nur","thumb":"","vip_status":)" + vipStatus +
           R"(,"vip_end_time":"2027-01-01"}})";
}

// A paint device that keeps the texts painted on it, as the glyph runs a painter hands on.
class TextRecorder : public QPaintDevice {
  public:
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    // A painter asks these before it draws. The fixed 1920 by 1080 at 96 dpi keeps font sizes
    // independent of the display the test runs on.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return 1920;
            case PdmHeight:
                return 1080;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt divides this by the same scale to get the fractional pixel ratio, so the
                // answer means exactly 1.0. Left to the default branch, 1000 would turn into a
                // tiny ratio.
                return int(devicePixelRatioFScale());
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0;
            default:
                return 1000;
        }
    }

  private:
    // Takes every drawing call and keeps only the texts; shapes and pictures are dropped.
    class Engine : public QPaintEngine {
      public:
        explicit Engine(TextRecorder* owner) : owner_(owner) {}
        // A false here would leave the painter inactive, and no text would ever arrive.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Called once for each run of glyphs, so a text that the painter splits, by font for
        // instance, adds several entries instead of one.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            owner_->texts << item.text();
        }
        Type type() const override { return User; }

      private:
        TextRecorder* owner_;
    };
    // Mutable because paintEngine() is const yet must hand out a pointer that can be written
    // through. The engine only stores the owner's address here, so passing `this` during
    // construction is fine, and as a member it cannot outlive its owner.
    mutable Engine engine_{this};
};

}  // namespace

// One App serves all cases. QTest calls init() before each case and each data row, so what a case
// stores, opens or overrides has to be undone there or by the case itself. Opening the page sends
// a user-information request, so a login or a canned reply meant for that request has to be in
// place before open().
class UserCenterTest : public QObject {
    Q_OBJECT
    std::unique_ptr<App> app;
    QTemporaryDir cacheDir;

    // Returns while the page's first request may still be out. Callers wait with loggedInShown()
    // or loggedOutShown() before they check what the reply changed.
    UserCenterScreen* open() {
        App::navigator().push(QStringLiteral("/user-center"));
        app->frame();
        return account::pageOf<UserCenterScreen>(App::top());
    }
    // Looks the controller up anew at each call. A case that keeps the returned pointer keeps the
    // object alive, even once the page has gone and the registration with it.
    std::shared_ptr<UserCenterScreenController> controller() {
        return kit::find<UserCenterScreenController>();
    }
    void logIn() {
        // A real login, so the service takes the token again after an earlier case's logout.
        UserProvider provider;
        provider.onInit();
        const kit::HttpReply reply = fixture::run(
            provider.postLogin(fixture::q(app->svc->phone()), fixture::q(app->svc->smsCode())));
        QVERIFY(reply.hasCode(1));
        // The provider's reply is only checked for code 1; the stored login is written by hand.
        // These are the same keys that the logout cases later expect to find cleared.
        auto& store = services::SettingsStore::instance();
        store.setValue(QStringLiteral("auth"), fixture::q(app->svc->validToken()));
        store.setValue(QStringLiteral("isLogin"), true);
        store.setValue(QStringLiteral("nickName"), QStringLiteral("Nur"));
    }
    // Waits until n user-information requests went out and the state they lead to is there.
    bool handled(size_t requests, const std::function<bool()>& state) {
        // The count includes the request that opening the page sent: a case that asks once more by
        // hand passes 2, or the first request would already satisfy the wait.
        if (!app->waitRequests(kInfoPath, requests)) return false;
        const bool reached = App::until(state);
        // Drawn after the state is reached, so that the widgets a case checks next have caught up
        // with the controller.
        app->frame();
        return reached;
    }
    bool loggedInShown(size_t requests = 1) {
        return handled(requests, [this] { return controller()->loggedIn(); });
    }
    // Waits for the logout event, since a false loggedIn() would not prove that a reply has been
    // handled. It needs an empty event list at the start, which the reset before the case
    // provides.
    bool loggedOutShown() {
        return handled(1, [this] { return !app->events.empty(); });
    }

  private slots:
    void initTestCase() { app = std::make_unique<App>(); }
    // The dot destroys the fixture; `app->reset()` with the arrow, as in init(), returns the
    // living one to its starting state.
    void cleanupTestCase() { app.reset(); }
    void init() {
        app->reset();
        // Takes back the folder that clearCache() sets, so no other case measures or empties it.
        CacheUtil::setFolderForTesting({});
    }

    // Nothing stored: the request goes without `auth`, the service answers code 2.
    void invalidLogin() {
        auto& store = services::SettingsStore::instance();
        // Stored first so that its clearing can be seen: an empty value at the end would otherwise
        // prove nothing.
        store.setValue(QStringLiteral("uuid"), QStringLiteral("u-1"));
        UserCenterScreen* page = open();
        QVERIFY(page);
        QVERIFY(loggedOutShown());
        // An absent parameter, not an empty one: queryValue() gives an optional, and an empty text
        // would still count as present.
        QVERIFY(!app->svc->requests(kInfoPath)[0].queryValue("auth"));
        QCOMPARE(app->svc->requests(kInfoPath)[0].queryValue("lang"),
                 std::optional<std::string>("ug"));
        QVERIFY(!controller()->loggedIn());
        QCOMPARE(App::setting("auth"), QString());
        QCOMPARE(App::flag("isLogin"), false);
        QCOMPARE(App::setting("nickName"), QString());
        QCOMPARE(App::setting("uuid"), QString());
        QCOMPARE(app->events, std::vector<QString>{QStringLiteral("logout")});
        app->frame();
        QCOMPARE(account::primaryLabel(), QStringLiteral("login"));
        QVERIFY(page->loginButton()->isVisible());
        QVERIFY(!page->logoutButton()->isVisible());
    }

    void memberReplies_data() {
        QTest::addColumn<QString>("vipStatus");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("shownUid");
        // The first two columns are JSON source, quotes included. Only the text "1" makes a
        // member; the number 1 does not. In the last row the uid is the number 42, and the
        // controller shows an empty id instead of converting it.
        QTest::newRow("text 1") << R"("1")"
                                << R"("42")" << true << "42";
        QTest::newRow("number 1") << "1"
                                  << R"("42")" << false << "42";
        QTest::newRow("uid a number") << R"("0")"
                                      << "42" << false << "";
    }
    void memberReplies() {
        QFETCH(QString, vipStatus);
        QFETCH(QString, uid);
        QFETCH(bool, member);
        QFETCH(QString, shownUid);
        logIn();
        // Replaces the service's own answer after the login but before the page opens, because
        // opening sends the request that must meet it.
        app->svc->setReply(kInfoPath, infoReply(vipStatus.toStdString(), uid.toStdString()));
        UserCenterScreen* page = open();
        QVERIFY(loggedInShown());
        auto c = controller();
        QCOMPARE(c->vipMember(), member);
        QCOMPARE(c->userId(), shownUid);
        QCOMPARE(c->nickname(), QStringLiteral("Nur"));
        QCOMPARE(c->vipEndTime(), QStringLiteral("2027-01-01"));
        // Any logged-in user gets this label, member or not; the membership shows in the banner
        // and its pill below.
        QCOMPARE(account::primaryLabel(), QStringLiteral("vip"));
        QCOMPARE(page->bannerText(),
                 member ? kit::tr("ئالى ئەزا ۋاقتىڭىز ") + "2027-01-01" + kit::tr(" توشىدۇ")
                        : kit::tr("ئالى ئەزا بولۇپ چەكسىز فىلىم كۆرۈڭ"));
        QCOMPARE(page->pillText(), member ? kit::tr("ئۇزارتىش") : kit::tr("ئاچقۇزۇش"));
        QVERIFY(page->logoutButton()->isVisible());
    }

    void failureAfterSuccess() {
        logIn();
        kit::Translations::instance().setLocale(QStringLiteral("zh"), QStringLiteral("CN"));
        open();
        QVERIFY(loggedInShown());
        auto c = controller();
        const QString name = c->nickname();
        QVERIFY(!name.isEmpty());
        // Set only after the first reply has logged the controller in, so that there is a name and
        // a login for the failure to act on.
        app->svc->setFailStatus(kInfoPath, 500);
        kit::spawn(c->getUserInfo(), QStringLiteral("test"));
        QVERIFY(handled(2, [] { return !App::noticeText().isEmpty(); }));
        // Untranslated, also in Chinese.
        QCOMPARE(App::noticeText(), QStringLiteral("خاتالىق كۆرۈلدى"));
        // A failed request is not a refused login. The controller stops counting as logged in, but
        // the stored token, the flag and the nickname stay, and no logout event goes out. Compare
        // invalidLogin(), where the service's answer clears the store.
        QVERIFY(!c->loggedIn());
        QCOMPARE(App::flag("isLogin"), true);
        QCOMPARE(App::setting("auth"), fixture::q(app->svc->validToken()));
        QCOMPARE(c->nickname(), name);
        QVERIFY(app->events.empty());
    }

    // A reply to a request made before a login cannot clear the login.
    void olderReplyDropped() {
        int infoReplies = 0;  // the replies to the information path that reached the client
        // Declared after the counter, so it is destroyed first and takes the connection with it;
        // the lambda's reference to the counter never dangles.
        QObject context;
        connect(&kit::networkManager(), &QNetworkAccessManager::finished, &context,
                [&](QNetworkReply* reply) {
                    infoReplies += reply->url().path().endsWith(QLatin1String("/user/info"));
                });
        // The first reply is held until the newer one is in: a fixed delay could run out on a
        // busy machine before the login, and the logged-out answer would then rightly count.
        app->svc->setDelay(kInfoPath, 600'000, 1);
        open();
        // The first request has to be out before the login is stored. Only then does it go without
        // a token and earn the answer that would clear a login.
        QVERIFY(app->waitRequests(kInfoPath, 1));
        logIn();  // the login completes while the first request is out
        auto c = controller();
        kit::spawn(c->getUserInfo(), QStringLiteral("test"));
        QVERIFY(App::until([&] { return c->loggedIn(); }));
        // Exactly one reply has arrived, and it logged the controller in, so it was the newer
        // request's. The older one is still held.
        QCOMPARE(infoReplies, 1);
        app->svc->clearOverrides();  // the first, older reply lands now
        QVERIFY(App::until([&] { return infoReplies == 2; }));
        // The counter rises when the reply reaches the client. Settling gives its handling time to
        // run, or the checks below could pass before the old answer had a chance to do harm.
        App::settle();
        QVERIFY(c->loggedIn());
        QCOMPARE(App::flag("isLogin"), true);
        QCOMPARE(App::setting("auth"), fixture::q(app->svc->validToken()));
        QVERIFY(app->events.empty());
    }

    void logout() {
        logIn();
        UserCenterScreen* page = open();
        QVERIFY(loggedInShown());
        auto c = controller();
        // Gives the logout something to clear, so that the empty avatar checked below means
        // something.
        c->avatar.set(QStringLiteral("http://127.0.0.1:1/a.jpg"));
        page->logoutButton()->press();
        App::settle();
        QCOMPARE(App::names().last(), QStringLiteral("waiting"));
        QVERIFY(app->waitRequests(kLogoutPath, 1));
        // The login stands for the whole wait: at 1999 ms nothing has changed, and the one
        // millisecond more, 2000 in all, clears the controller and the store and takes the waiting
        // box away.
        App::advance(1999);
        QVERIFY(c->loggedIn());
        QCOMPARE(App::flag("isLogin"), true);
        App::advance(1);
        QVERIFY(!c->loggedIn());
        QVERIFY(!c->vipMember());
        QCOMPARE(c->avatar(), QString());
        QCOMPARE(App::setting("auth"), QString());
        QCOMPARE(App::flag("isLogin"), false);
        QCOMPARE(App::setting("nickName"), QString());
        QCOMPARE(app->events, std::vector<QString>{QStringLiteral("logout")});
        QCOMPARE(App::names(), (QStringList{"/", "/user-center"}));
    }

    void logoutAfterClosing() {
        logIn();
        UserCenterScreen* page = open();
        QVERIFY(loggedInShown());
        page->logoutButton()->press();
        App::settle();
        // Removes the waiting box and the page while the logout is still under way, and the
        // controller's registration goes with them. The stored login must be cleared at 2000 ms
        // all the same, and nothing may appear over the home page.
        App::navigator().clearAndPush(QStringLiteral("/"));
        App::settle();
        QVERIFY(!kit::isRegistered<UserCenterScreenController>());
        App::advance(2000);
        QCOMPARE(App::setting("auth"), QString());
        QCOMPARE(App::flag("isLogin"), false);
        QCOMPARE(app->events, std::vector<QString>{QStringLiteral("logout")});
        QCOMPARE(App::names(), QStringList{"/"});
    }

    void update_data() {
        QTest::addColumn<QString>("entry0");
        QTest::addColumn<QString>("shown");
        // The entry named equal leads to the success notice, 1.0.1 to the update dialog, and 1.x,
        // which is no version, to nothing at all.
        QTest::newRow("equal") << "1.0.0"
                               << "success";
        QTest::newRow("newer") << "1.0.1"
                               << "dialog";
        QTest::newRow("malformed") << "1.x"
                                   << "";
    }
    void update() {
        QFETCH(QString, entry0);
        QFETCH(QString, shown);
        // Entry 1 says otherwise, so the check must read entry 0.
        app->svc->setUpdateVersions(entry0.toStdString(), entry0 == "1.0.0" ? "9.0.0" : "1.0.0");
        kit::Registry::instance().putNew<RecommandProvider>();
        open();
        // Lets the page's own request finish first, so that its logout handling does not mix with
        // the update check.
        QVERIFY(loggedOutShown());
        const std::string check = "/app_tv_v1/home/App_winmac_update";
        app->svc->holdReplies(check);  // the spinner stands while the check is out
        kit::spawn(controller()->updateApp(), QStringLiteral("test"));
        App::settle();
        QCOMPARE(App::names().last(), QStringLiteral("waiting"));
        app->svc->releaseReplies(check);
        QVERIFY(App::until([] { return App::names().last() != QLatin1String("waiting"); }));
        QStringList expected{"/", "/user-center"};
        // With nothing to show, the stack must be back to the page alone: the spinner has gone and
        // nothing took its place.
        if (!shown.isEmpty()) expected << shown;
        QCOMPARE(App::names(), expected);
        if (shown == "success")
            QCOMPARE(App::noticeText(), kit::tr("ئىشلىتىۋاتقىنىڭىز ئەڭ يېڭى نەشىرىكەن!"));
        kit::Registry::instance().remove<RecommandProvider>();
    }

    void clearCache() {
        // Has to be set before the page is built: the list then has four items, with clearing the
        // cache at index 1, where byKeys() finds three.
        UserCenterScreenController::androidBranches = true;
        QVERIFY(cacheDir.isValid());
        QFile f(cacheDir.filePath(QStringLiteral("poster.bin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        // Also before open(), because the page measures the folder when it opens. The 4096 bytes
        // written above keep the size from reading "0 KB" at the start.
        CacheUtil::setFolderForTesting(cacheDir.path());
        UserCenterScreen* page = open();
        QVERIFY(page);
        // The size is worked out in the background and stays empty until it is known.
        QVERIFY(App::until([&] { return !controller()->cacheSize().isEmpty(); }));
        QVERIFY(controller()->cacheSize() != QStringLiteral("0 KB"));
        QCOMPARE(page->items().size(), size_t(4));
        page->items()[1]->press();
        App::settle();
        QCOMPARE(App::names().last(), QStringLiteral("waiting"));
        QVERIFY(App::until([&] { return !QFile::exists(f.fileName()); }));
        // The clear's end reaches the page from the pool: once the pool is idle, its posted
        // completion resumes the page's task, which then sets the notice's timer.
        QThreadPool::globalInstance()->waitForDone();
        App::settle();
        App::advance(2000);
        QCOMPARE(App::names().last(), QStringLiteral("success"));
        QCOMPARE(App::noticeText(), kit::tr("غەملىك تازىلاش ئۇتۇقلۇق بولدى"));
        // The shown size changes 300 ms after the notice came up: at 299 ms the old size still
        // stands, and one millisecond later it reads "0 KB".
        App::advance(299);
        QVERIFY(controller()->cacheSize() != QStringLiteral("0 KB"));
        App::advance(1);
        QCOMPARE(controller()->cacheSize(), QStringLiteral("0 KB"));
    }

    // The page as drawn, logged out and logged in as a member (for the eye; nothing compared).
    void screenshots() {
        open();
        QVERIFY(loggedOutShown());
        const QDir dir(QStringLiteral(QT_TESTCASE_BUILDDIR));
        QVERIFY(app->root->grab().save(dir.filePath(QStringLiteral("user_center_logged_out.png"))));
        // Leaves the logged-out page so that the next open() builds a new one, whose request
        // carries the login stored in between.
        App::navigator().back();
        App::settle();
        logIn();
        app->svc->setUserVip(true);
        open();
        QVERIFY(App::until([this] { return controller()->vipMember(); }));
        app->frame();
        QVERIFY(app->root->grab().save(dir.filePath(QStringLiteral("user_center_member.png"))));
        app->svc->setUserVip(false);
    }

    // Each item's label is drawn whole: it fits its button at the window's scale.
    void itemLabelsAreWhole() {
        UserCenterScreen* page = open();
        const QStringList labels{kit::tr("ياردەم مەركىزى"), kit::tr("تىل ئالماشتۇرۇش"),
                                 kit::tr("نەشىرنى يېڭىلاش")};
        // Checked before the loop, which uses one index for both lists.
        QCOMPARE(page->items().size(), size_t(labels.size()));
        for (size_t i = 0; i < page->items().size(); ++i) {
            // A fresh recorder for each item, so that a label painted by one cannot satisfy the
            // check of another.
            TextRecorder recorder;
            page->items()[i]->render(&recorder);
            // The label must come as one entry with its full text; a shortened or split one is not
            // found. The failure message lists the runs that were painted, with bars between them.
            QVERIFY2(recorder.texts.contains(labels[int(i)]),
                     qPrintable(recorder.texts.join(QLatin1Char('|'))));
        }
    }

    // The three buttons run from the left in their order, in both languages, and the arrows
    // move between them by where they stand.
    void buttonsRunLeftToRight() {
        for (const char* lang : {"zh", "ug"}) {
            kit::Translations::instance().setLocale(QString::fromLatin1(lang),
                                                    QStringLiteral("CN"));
            UserCenterScreen* page = open();
            QVERIFY(loggedOutShown());
            const QList<PaintedButton*> row{page->vipButton(), page->historyButton(),
                                            page->collectButton()};
            for (int i = 1; i < row.size(); ++i) {
                // QRect's right() is the last column inside the rectangle, so buttons that just
                // touch, 99 and then 100, pass, while a shared column fails.
                QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(), lang);
                QCOMPARE(row[i]->y(), row[0]->y());
            }
            page->vipButton()->focusNode()->requestFocus();
            app->key(Qt::Key_Right);
            QVERIFY(page->historyButton()->focusNode()->hasFocus());
            app->key(Qt::Key_Right);
            QVERIFY(page->collectButton()->focusNode()->hasFocus());
            app->key(Qt::Key_Left);
            QVERIFY(page->historyButton()->focusNode()->hasFocus());
            // QTest runs init() once for the case, not for each language. Without this the second
            // pass would find the first pass's page and its logout event, and loggedOutShown()
            // would return too early.
            app->reset();
        }
    }

    // By keys: each button and item opens what it names; the language choice resets the stack.
    void byKeys() {
        logIn();
        UserCenterScreen* page = open();
        QVERIFY(loggedInShown());
        QCOMPARE(account::primaryLabel(), QStringLiteral("vip"));
        QCOMPARE(page->items().size(), size_t(3));  // no clear-cache item on the desktop
        QVERIFY(page->backButton()->isVisible());
        struct Case {
            PaintedButton* button;
            const char* opens;
        };
        const Case cases[] = {{page->vipButton(), "/vip-center"},
                              {page->historyButton(), "/history"},
                              {page->collectButton(), "/collect"},
                              {page->banner(), "/vip-center"},
                              {page->items()[0], "/user-help"}};
        // Each page opens above the user centre, and Escape comes back to the same one, so the
        // button pointers in the table stay good for the whole loop.
        for (const Case& k : cases) {
            k.button->focusNode()->requestFocus();
            app->key(Qt::Key_Return);
            QCOMPARE(App::top()->bareName(), QString::fromLatin1(k.opens));
            app->key(Qt::Key_Escape);
            QCOMPARE(App::top()->bareName(), QStringLiteral("/user-center"));
        }
        kit::Registry::instance().putNew<RecommandProvider>();
        // Both entries equal the running version, so the update item at index 2 ends in the
        // success notice and not in a dialog.
        app->svc->setUpdateVersions("1.0.0", "1.0.0");
        page->items()[2]->focusNode()->requestFocus();
        app->key(Qt::Key_Return);
        QVERIFY(App::until([] { return App::names().last() == QLatin1String("success"); }));
        // Gives the notice time to leave, so that the next keys go to the page and not to it.
        App::advance(3000);
        // The arrows move between the items.
        page->items()[0]->focusNode()->requestFocus();
        app->key(Qt::Key_Right);
        QCOMPARE(account::primaryLabel(), kit::tr("تىل ئالماشتۇرۇش"));
        app->key(Qt::Key_Return);
        app->frame();
        QCOMPARE(App::names().last(), QStringLiteral("dialog"));
        // The choice is made directly, not by keys. Within the second that follows, the stack is
        // down to the home page and the controller is no longer registered.
        LangSheet::choose(QStringLiteral("ug"));
        App::advance(1000);
        QCOMPARE(App::names(), QStringList{"/"});
        QVERIFY(!kit::isRegistered<UserCenterScreenController>());
        kit::Registry::instance().remove<RecommandProvider>();
    }
};

QTEST_MAIN(UserCenterTest)
#include "test_user_center.moc"
