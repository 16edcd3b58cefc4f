// The global dialogs: their timed backs, their closing rules, the login flow, the language
// chooser, the description sheet and the version comparison.

#include "dialog_fixture.h"

#include "../support/bidi_cases.h"

#include "tools/dialogs/dialogs.h"
#include "tools/dialogs/sheet_button.h"
#include "views/login_button.h"
#include "views/number_keyboard_dialog.h"
#include "views/raised_button_look.h"
#include "views/update_dialog_base.h"
#include "views/view_style.h"

#include "engine/method_channel.h"

#include <QSignalSpy>

using fixture::DialogApp;

// Opens the global dialogs on one shared application, sends clicks and keys, moves the manual
// clock with advance() and then mostly compares the navigator's routes with what should be left.
// names() lists the routes from the home page upwards, a dialog as "dialog:" and the function that
// opened it, and depth() counts the home page too, so a case starts at 1. Timing is checked one
// millisecond before a limit and again on it. Texts are checked by recording what a sheet paints
// and measuring the lines against its panel. The tables pick a dialog by number, and openDialog()
// turns the number into a call.
class DialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DialogApp> app;

    // A reply with one release and one download entry. Callers vary only the entry's name; the
    // address is on the loopback interface, so it leads to no outside host.
    static AppUpdateEntity updateReply(const QString& name) {
        AppUpdateEntity e;
        AppUpdateData d;
        d.vCode = QStringLiteral("1.2.0");
        d.title = QStringLiteral("release");
        d.param.push_back(Param{name, QStringLiteral("https://127.0.0.1:1/velmor.exe")});
        e.data.push_back(d);
        return e;
    }

    // Opens one dialog of each kind, numbered as the tables below use them.
    static void openDialog(int kind, kit::Rx<QString>& value, const char* updateName = "1") {
        // Only the number keyboard uses value, and only the two update dialogs use updateName.
        // There is no default branch: a number outside 0 to 8 opens nothing, and a table row with
        // one would then test the page beneath.
        switch (kind) {
            case 0:
                ShowErrorDialog(QStringLiteral("bad"));
                break;
            case 1:
                ShowSuccessDialog(QStringLiteral("ok"));
                break;
            case 2:
                ShowWaitingDialog();
                break;
            case 3:
                ShowNumberKeyboard(QStringLiteral("phone"), QStringLiteral("hint"), value);
                break;
            case 4:
                ShowLoginDialog([] {});
                break;
            case 5:
                ShowLangDialog();
                break;
            case 6:
                ShowMovieDetailDescriptionDialog("t", "c", "s");
                break;
            case 7:
                showUpdateDialogWindows(updateReply(updateName));
                break;
            case 8:
                showUpdateDialog(updateReply(updateName));
                break;
        }
    }

  private slots:
    void initTestCase() { app = std::make_unique<DialogApp>(); }
    void cleanupTestCase() { app.reset(); }
    void init() { app->reset(); }

    // The error and success notices close themselves 3 s after they opened, and only
    // themselves: one the viewer closed first (a tap, or Back) leaves the page beneath open, and
    // one under a later dialog goes without it.
    void timedBack_data() {
        QTest::addColumn<bool>("success");
        // What happens at 1 s: a tap, Back, a login prompt opened above the notice, or nothing
        // when empty.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("after");
        const QStringList page{"/", "/hot"};
        QTest::newRow("error, still open") << false << QString() << page;
        QTest::newRow("error, closed by a tap at 1 s") << false << "tap" << page;
        QTest::newRow("error, closed by Back at 1 s") << false << "back" << page;
        // The notice has to go from beneath the prompt, so the stack shrinks from four routes to
        // three while its top stays the same. A plain back at 3 s would take the prompt instead.
        QTest::newRow("error, under a prompt")
            << false << "prompt" << QStringList{"/", "/hot", "dialog:ShowLoginDialog"};
        QTest::newRow("success, still open") << true << QString() << page;
        QTest::newRow("success, closed by a tap at 1 s") << true << "tap" << page;
        QTest::newRow("success, closed by Back at 1 s") << true << "back" << page;
    }
    void timedBack() {
        QFETCH(bool, success);
        QFETCH(QString, first);
        QFETCH(QStringList, after);
        // A page between the home page and the notice makes a stray back visible: it would drop
        // "/hot" from the list.
        DialogApp::navigator().push(QStringLiteral("/hot"));
        success ? ShowSuccessDialog(QStringLiteral("ok")) : ShowErrorDialog(QStringLiteral("bad"));
        QCOMPARE(DialogApp::depth(), 3);
        DialogApp::advance(1000);
        // The point is in the window's corner, outside the notice's panel.
        if (first == QLatin1String("tap")) app->click(QPoint(5, 5));
        if (first == QLatin1String("back")) app->key(Qt::Key_Escape);
        if (first == QLatin1String("prompt")) ShowLoginDialog([] {});
        DialogApp::settle();
        // With the home page and "/hot" below, the depth is 4 with the notice and the prompt, 3
        // with the notice alone and 2 once the viewer has closed it.
        const int open = first == QLatin1String("prompt") ? 4 : first.isEmpty() ? 3 : 2;
        QCOMPARE(DialogApp::depth(), open);
        // 1000 + 1999 = 2999 ms since the notice opened, so nothing may have changed yet; the next
        // millisecond makes it 3000. The sum is exact only because settle() does not move the
        // manual clock.
        DialogApp::advance(1999);
        QCOMPARE(DialogApp::depth(), open);
        DialogApp::advance(1);
        QCOMPARE(DialogApp::names(), after);
        // Another 10 s shows that the notice asks for no second back, which would now take a page.
        DialogApp::advance(10000);
        QCOMPARE(DialogApp::names(), after);
    }

    // The same early tap with nothing but the home page beneath. The route pointer is compared as
    // well as the depth, because a home page replaced by a new one would also give a depth of 1.
    void timedBackOnRootOnly() {
        kit::Route* home = DialogApp::top();
        ShowSuccessDialog(QStringLiteral("ok"));
        app->click(QPoint(5, 5));
        QCOMPARE(DialogApp::depth(), 1);
        DialogApp::advance(3000);
        QCOMPARE(DialogApp::depth(), 1);
        QCOMPARE(DialogApp::top(), home);
    }

    // Alert panels close on a tap outside their panel (not inside it); the sheets and the
    // update dialogs never do.
    void tapOutside_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("closes");
        QTest::newRow("error") << 0 << true;
        QTest::newRow("success") << 1 << true;
        QTest::newRow("waiting") << 2 << true;
        QTest::newRow("number keyboard") << 3 << true;
        QTest::newRow("login prompt") << 4 << false;
        QTest::newRow("language chooser") << 5 << false;
        QTest::newRow("description sheet") << 6 << false;
        QTest::newRow("update dialog") << 7 << false;
        QTest::newRow("mobile update dialog") << 8 << false;
    }
    void tapOutside() {
        QFETCH(int, kind);
        QFETCH(bool, closes);
        kit::Rx<QString> value(QStringLiteral("hint"));
        openDialog(kind, value);
        DialogApp::settle();
        // After the tap this pointer may belong to a route that is gone, so it is only compared by
        // then, not followed.
        kit::Route* dialog = DialogApp::top();
        QVERIFY(dialog->isDialog());
        // Inside an alert panel nothing happens.
        if (closes) {
            // geometry() is in the parent's coordinates while click() takes a point of the window,
            // so this works as long as the content's parent fills the window.
            app->click(dialog->content()->geometry().center());
            QCOMPARE(DialogApp::top(), dialog);
        }
        app->click(QPoint(3, app->root->height() - 3));
        // One comparison covers both kinds of row: a closing dialog must no longer be on top, and
        // any other must still be the very same route.
        QCOMPARE(DialogApp::top() == dialog, !closes);
    }

    // An open dialog follows the window's size: its widths scale by the window's width, and what
    // stands in the middle stays there.
    void dialogsFollowTheWindowSize_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("designWidth");  // of the item checked
        QTest::addColumn<int>("unscaledWidth");   // padding that does not scale
        // Here the whole notice is measured, so its two side paddings are added unscaled. At a
        // width of 1280 the expected width is 800 * 2 / 3 = 533.3 plus twice the padding.
        QTest::newRow("error notice") << 0 << 800.0 << 2 * AlertPanel::kContentPadding;
        QTest::newRow("number keyboard's middle key") << 3 << 160.0 << 0;
        QTest::newRow("language chooser's button") << 5 << 1000.0 << 0;
        QTest::newRow("description sheet's button") << 6 << 1600.0 << 0;
        QTest::newRow("update dialog's button") << 7 << 300.0 << 0;
        QTest::newRow("login prompt's login button")
            << 4 << 280.0 << 2 * button_look::kHorizontalPadding;
    }
    void dialogsFollowTheWindowSize() {
        QFETCH(int, kind);
        QFETCH(double, designWidth);
        QFETCH(int, unscaledWidth);
        kit::Rx<QString> value(QStringLiteral("hint"));
        openDialog(kind, value, "0");
        DialogApp::settle();
        QWidget* content = DialogApp::top()->content();
        // Called again after each resize, so the checks do not depend on a widget kept from the
        // size before. The casts are unchecked: the number in a row has to match the content class
        // that openDialog() puts on top.
        auto item = [&]() -> QWidget* {
            switch (kind) {
                case 3:
                    return static_cast<NumberKeyboardPanel*>(content)->pad()->keyView("5");
                case 5:
                    return static_cast<LangSheet*>(content)->uyghurButton();
                case 6:
                    return static_cast<DescriptionSheet*>(content)->backButton();
                case 7:
                    return static_cast<UpdateDialogBase*>(content)->updateButton();
                case 4:
                    return static_cast<LoginPromptSheet*>(content)->loginButton();
                default:
                    return content;
            }
        };
        // The last size is the fixture's default, which leaves the shared window as the next case
        // expects it, since reset() does not touch the size.
        for (const QSize size : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720)}) {
            app->root->resize(size);
            DialogApp::settle();
            // Widths are designed for a window 1920 wide, so a key of 160 becomes 133.3 at 1600
            // and 106.7 at 1280.
            const double scale = size.width() / 1920.0;
            QWidget* w = item();
            const QRect r(w->mapTo(app->root.get(), QPoint()), w->size());
            const QString where = QStringLiteral("%1 at %2 x %3")
                                      .arg(QDebug::toString(r))
                                      .arg(size.width())
                                      .arg(size.height());
            // Expected widths are fractions while widgets have whole pixels, hence the 1.5 pixels
            // of tolerance.
            QVERIFY2(qAbs(r.width() - (designWidth * scale + unscaledWidth)) <= 1.5,
                     qPrintable(where));
            // The login button stands at the panel's right end, 40 inside it; the rest in the
            // middle.
            const double centre = kind == 4
                                      ? size.width() / 2.0 + (400 - 40) * scale - r.width() / 2.0
                                      : size.width() / 2.0;
            // For the login button at 1280 the panel's right end is 640 + 400 * 2 / 3, and 40 * 2
            // / 3 inside it gives 880 for the button's right edge. Half the real width is taken
            // off that, because the button's padding does not scale and its centre cannot be given
            // as a design number.
            QVERIFY2(qAbs((r.left() + r.width() / 2.0) - centre) <= 1.5, qPrintable(where));
        }
    }

    // The caller closes its own waiting notice: under a notice opened later, or after a tap
    // closed it first, nothing else goes.
    void waitingNoticeClosedByItsCaller_data() {
        QTest::addColumn<int>("before");  // 0 nothing, 1 a tap closes it, 2 a notice above it
        QTest::addColumn<QStringList>("after");
        QTest::newRow("still open") << 0 << QStringList{"/", "/collect"};
        QTest::newRow("closed by a tap") << 1 << QStringList{"/", "/collect"};
        QTest::newRow("under an error notice")
            << 2 << QStringList{"/", "/collect", "dialog:ShowErrorDialog"};
    }
    void waitingNoticeClosedByItsCaller() {
        QFETCH(int, before);
        QFETCH(QStringList, after);
        DialogApp::navigator().push(QStringLiteral("/collect"));
        // The caller holds the notice through a QPointer, which turns null when the route is
        // deleted. CloseWaitingDialog() can therefore be given a notice that has already gone, as
        // it is here after a tap and on the second close.
        const QPointer<kit::Route> notice = ShowWaitingDialog();
        QCOMPARE(DialogApp::top(), notice.data());
        if (before == 1) app->click(QPoint(5, 5));
        // The error notice is now on top, so closing the waiting notice has to take it out from
        // beneath; a plain back would remove the wrong one.
        if (before == 2) ShowErrorDialog(QStringLiteral("bad"));
        DialogApp::settle();
        CloseWaitingDialog(notice);  // the caller's work ends
        DialogApp::settle();
        QCOMPARE(DialogApp::names(), after);
        CloseWaitingDialog(notice);  // a second close finds nothing to do
        QCOMPARE(DialogApp::names(), after);
    }

    void loginCancel_data() {
        QTest::addColumn<bool>("withNoLogin");
        QTest::newRow("with onNoLogin") << true;
        QTest::newRow("without onNoLogin") << false;
    }
    void loginCancel() {
        QFETCH(bool, withNoLogin);
        DialogApp::navigator().push(QStringLiteral("/vip-center"));
        int logins = 0;
        QStringList seenAtGiveUp;
        std::function<void()> giveUp;
        // Without this the function stays empty, and the prompt has to cope with having nothing to
        // call. The lambda stores the route names at the moment it runs, which fixes the order of
        // closing and calling as well as the call itself.
        if (withNoLogin) giveUp = [&] { seenAtGiveUp = DialogApp::names(); };
        ShowLoginDialog([&] { ++logins; }, giveUp);
        auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        app->click(sheet->cancelButton());
        // Compared straight after the click with no time advanced: cancelling closes the prompt at
        // once, unlike the way back from the login page, which waits 300 ms.
        QCOMPARE(DialogApp::names(), (QStringList{"/", "/vip-center"}));
        // The prompt had gone when onNoLogin ran.
        QCOMPARE(seenAtGiveUp, withNoLogin ? (QStringList{"/", "/vip-center"}) : QStringList());
        // Runs well past those 300 ms. Had cancelling also started the delayed back, "/vip-center"
        // would be gone now.
        DialogApp::advance(1000);
        QCOMPARE(logins, 0);
        QCOMPARE(DialogApp::names(), (QStringList{"/", "/vip-center"}));
    }

    // "كىرىش" is focused after the first frame, "بىكار قىلىش" never by itself.
    void loginPromptFocus() {
        ShowLoginDialog([] {});
        auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
        // The button asks for the focus after the first frame, so the second one is there for the
        // request to take effect.
        app->frame();
        app->frame();
        QVERIFY(sheet->loginButton()->focusNode()->hasFocus());
        QVERIFY(sheet->loginButton()->focusFlag());
        QVERIFY(!sheet->cancelButton()->focusFlag());
        // The focused button is gold with black text.
        const QImage image = sheet->loginButton()->grab().toImage();
        // The point is 4 pixels in from the left edge at half height, within the side padding, so
        // it shows the button's face and not its text.
        QCOMPARE(image.pixelColor(4, image.height() / 2).rgb(), QColor(views::kGold).rgb());
    }

    void loginLeftWithoutLogin() {
        int logins = 0, giveUps = 0;
        ShowLoginDialog([&] { ++logins; }, [&] { ++giveUps; });
        auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
        // The login page opens above the prompt, which stays on the stack and waits for it to go.
        app->click(sheet->loginButton());
        QCOMPARE(DialogApp::top()->bareName(), QStringLiteral("/login"));
        // Written before the page is left: the prompt chooses between its two callbacks by this
        // setting once "/login" has gone.
        services::SettingsStore::instance().setValue(QLatin1String(SettingsKeys::auth), QString());
        DialogApp::navigator().back();  // the login page's back button
        DialogApp::settle();
        // The give-up callback runs as soon as the login page has gone; only the closing of the
        // prompt is delayed.
        QCOMPARE(giveUps, 1);
        QCOMPARE(logins, 0);
        QCOMPARE(DialogApp::depth(), 2);  // the prompt, for another 300 ms
        // One millisecond short of the 300 ms the prompt must still stand; the next step reaches
        // them exactly.
        DialogApp::advance(299);
        QCOMPARE(DialogApp::depth(), 2);
        DialogApp::advance(1);
        QCOMPARE(DialogApp::names(), QStringList{"/"});
    }

    // The login page shows its success notice, goes back after 1 s (closing it), and leaves
    // itself with the notice's 3 s; the prompt repeats the action.
    void loginSucceeds() {
        DialogApp::navigator().push(QStringLiteral("/collect"));
        int logins = 0, giveUps = 0;
        QStringList seenAtLogin;
        ShowLoginDialog(
            [&] {
                ++logins;
                seenAtLogin = DialogApp::names();
            },
            [&] { ++giveUps; });
        auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
        app->click(sheet->loginButton());
        // The token has to be stored before the login page goes, or the prompt would take the
        // return as a login given up.
        services::SettingsStore::instance().setValue(QLatin1String(SettingsKeys::auth),
                                                     QStringLiteral("token"));
        // From here the clock counts from zero with five routes open: home, "/collect", the
        // prompt, "/login" and the notice. The back at 1000 ms takes the notice. At 3000 ms the
        // notice's own timer finds it gone, and leavePageAfter() removes "/login".
        ShowSuccessDialog(QStringLiteral("ok"));
        leavePageAfter(QStringLiteral("/login"), SuccessNoticeView::kBackAfterMs);
        kit::singleShot(1000, &DialogApp::navigator(), [] { DialogApp::navigator().back(); });
        DialogApp::advance(1000);
        QCOMPARE(DialogApp::top()->bareName(), QStringLiteral("/login"));
        // The page is still open at 1000 ms, so the prompt has not been told anything yet.
        QCOMPARE(logins, 0);
        DialogApp::advance(2000);
        QCOMPARE(logins, 1);
        QCOMPARE(giveUps, 0);
        // Three routes and not two: the action runs while the prompt is still on the stack, and
        // the prompt goes 300 ms later, at 3300 ms.
        QCOMPARE(seenAtLogin.size(), 3);  // home, the list, the prompt
        DialogApp::advance(300);
        QCOMPARE(DialogApp::names(), (QStringList{"/", "/collect"}));
    }

    // The 300 ms back pops whatever is on top: here the waiting notice onLogin opened.
    void loginBackPopsWhatIsOnTop() {
        ShowLoginDialog([] { ShowWaitingDialog(); });
        auto* sheet = qobject_cast<LoginPromptSheet*>(DialogApp::top()->content());
        // Kept to show afterwards that the route left on top is the prompt itself and not just
        // something at the same depth.
        kit::Route* prompt = DialogApp::top();
        app->click(sheet->loginButton());
        services::SettingsStore::instance().setValue(QLatin1String(SettingsKeys::auth),
                                                     QStringLiteral("token"));
        DialogApp::navigator().back();
        DialogApp::settle();
        // Home, the prompt and the waiting notice. The single back 300 ms later takes the notice
        // and leaves the first two.
        QCOMPARE(DialogApp::depth(), 3);
        DialogApp::advance(300);
        QCOMPARE(DialogApp::depth(), 2);
        QCOMPARE(DialogApp::top(), prompt);
    }

    // Either choice stores the language, switches the locale and starts again on a new home
    // page, also when the language does not change.
    void languageChoice_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("chinese");
        // Which button is pressed; the expected locale follows from this alone, whatever the
        // current language is.
        QTest::addColumn<QString>("locale");
        QTest::newRow("ug to zh") << "ug" << true << "zh_CN";
        QTest::newRow("zh to zh") << "zh" << true << "zh_CN";
        QTest::newRow("zh to ug") << "zh" << false << "ug_CN";
        QTest::newRow("ug to ug") << "ug" << false << "ug_CN";
    }
    void languageChoice() {
        QFETCH(QString, current);
        QFETCH(bool, chinese);
        QFETCH(QString, locale);
        kit::Translations::instance().setLocale(current, QStringLiteral("CN"));
        // The stored language and the active locale are two separate states, and both are set so
        // that a case starts with them in agreement. reset() sets the locale only.
        kit::find<GlobalStorage>()->setLang(current);
        DialogApp::navigator().push(QStringLiteral("/user-center"));
        kit::Route* oldHome = DialogApp::navigator().stack().first();
        // Turns null only when the old home route is destroyed, which is how the test tells a
        // rebuilt home page from the old one with the same name.
        QPointer<kit::Route> guard = oldHome;
        ShowLangDialog();
        auto* sheet = qobject_cast<LangSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        app->click(chinese ? sheet->chineseButton() : sheet->uyghurButton());
        QCOMPARE(DialogApp::names(), QStringList{"/"});
        // Lets pending events run first, since a removed route need not be destroyed the moment it
        // leaves the stack.
        DialogApp::settle();
        QVERIFY(!guard);  // a new home page, not the old one
        QCOMPARE(kit::Translations::instance().locale(), locale);
        QCOMPARE(kit::find<GlobalStorage>()->lang(),
                 chinese ? QStringLiteral("zh") : QStringLiteral("ug"));
    }

    // "ئۇيغۇرچە" has the focus first and is asked for it again 300 ms after the call.
    void languageFocus() {
        ShowLangDialog();
        auto* sheet = qobject_cast<LangSheet*>(DialogApp::top()->content());
        app->frame();
        app->frame();
        QVERIFY(sheet->uyghurButton()->focusNode()->hasFocus());
        // The focus is moved away first; otherwise the second request at 300 ms would change
        // nothing that could be seen.
        sheet->chineseButton()->focusNode()->requestFocus();
        // The time counts from the call that opened the sheet, so 299 is right only because the
        // two frames above do not move the manual clock.
        DialogApp::advance(299);
        QVERIFY(sheet->chineseButton()->focusNode()->hasFocus());
        DialogApp::advance(1);
        QVERIFY(sheet->uyghurButton()->focusNode()->hasFocus());
    }

    void descriptionReplacesSpacesOnlyInContent() {
        ShowMovieDetailDescriptionDialog(QStringLiteral("a&nbsp;b"),
                                         QStringLiteral("x&nbsp;y&nbsp;&nbsp;z"),
                                         QStringLiteral("c&nbsp;d"));
        auto* sheet = qobject_cast<DescriptionSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        // Each entity becomes one plain space and neighbouring ones are not merged, so the two
        // before z stay two. The title and the subtitle keep the entity as it was written.
        QCOMPARE(sheet->content(), QStringLiteral("x y  z"));
        QCOMPARE(sheet->title(), QStringLiteral("a&nbsp;b"));
        QCOMPARE(sheet->subtitle(), QStringLiteral("c&nbsp;d"));
        app->frame();
        app->frame();
        QVERIFY(sheet->backButton()->focusNode()->hasFocus());
        // The back button has the focus, so the activate key presses it and closes the sheet.
        app->key(Qt::Key_Return);
        QCOMPARE(DialogApp::names(), QStringList{"/"});
    }

    // A very long content is cut at the panel's bottom and the button stays inside the panel.
    void descriptionKeepsItsButtonInThePanel() {
        // 3000 times five characters gives 15000, far more than the panel can show at once.
        ShowMovieDetailDescriptionDialog(QStringLiteral("t"),
                                         QString(QStringLiteral("word ")).repeated(3000),
                                         QStringLiteral("s"));
        auto* sheet = qobject_cast<DescriptionSheet*>(DialogApp::top()->content());
        DialogApp::settle();
        // The button's rectangle is shrunk by a pixel on each side, so a rounded edge lying on the
        // panel's border still counts as inside.
        QVERIFY(sheet->panel().contains(
            QRectF(sheet->backButton()->geometry()).adjusted(1, 1, -1, -1)));
    }

    // The sheet's texts come from the service and read in their own direction in either
    // language: the title and subtitle centred, the justified content ending at the right.
    void descriptionTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("visual");
        // One row for each shared case: the text as it is stored, and the same text in the order
        // it should appear on the screen from left to right.
        for (const support::BidiCase& c : support::bidiCases())
            QTest::newRow(c.name) << c.text << c.visual;
    }
    void descriptionTextsReadInTheirOwnDirection() {
        QFETCH(QString, text);
        QFETCH(QString, visual);
        // The same text goes to all three places, so a single expected string serves the title,
        // the subtitle and the content.
        ShowMovieDetailDescriptionDialog(text, text, text);
        auto* sheet = qobject_cast<DescriptionSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        DialogApp::settle();
        support::TextRecorder recorder(sheet->size());
        recorder.record(sheet);
        const QRectF panel = sheet->panel();
        std::vector<support::TextLine> shown;
        // Keeps the lines that read as expected on screen, which leaves out other texts such as
        // the button's label. Exactly three must remain; a text painted in the wrong order drops
        // out here, and the failure message lists what was painted.
        for (const support::TextLine& line : recorder.lines(panel))
            if (line.visual() == visual) shown.push_back(line);
        QVERIFY2(shown.size() == 3, qPrintable(support::describe(recorder.lines(panel))));
        // The first two are the title and the subtitle, the third is the content, so the lines
        // have to come in the order they stand on the sheet.
        for (int i : {0, 1})
            QVERIFY(std::abs((shown[size_t(i)].left() + shown[size_t(i)].right()) / 2 -
                             panel.center().x()) < 2);
        QVERIFY(std::abs(shown[2].right() - panel.right()) < 2);
    }

    // A long left-to-right description: every line reads on from the one above, from the
    // left; the justified lines span the panel and the last one ends at its right.
    void aLongDescriptionReadsOnLineByLine() {
        const QString text = support::chineseDescription().repeated(4);
        ShowMovieDetailDescriptionDialog(QStringLiteral("t"), text, QStringLiteral("s"));
        auto* sheet = qobject_cast<DescriptionSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        DialogApp::settle();
        support::TextRecorder recorder(sheet->size());
        recorder.record(sheet);
        const QRectF panel = sheet->panel();
        std::vector<support::TextLine> lines;
        // Keeps lines that are a piece of the description. Trimming removes a space left at a
        // line's end, which would otherwise spoil both this search and the joined text below.
        for (const support::TextLine& line : recorder.lines(panel))
            if (text.contains(line.visual().trimmed())) lines.push_back(line);
        // With three lines or more there are at least two justified ones to measure besides the
        // last.
        QVERIFY2(lines.size() >= 3, qPrintable(support::describe(recorder.lines(panel))));
        QString read;
        for (const support::TextLine& line : lines) read += line.visual().trimmed();
        // Joining the lines from top to bottom has to give the whole text back, so a line that is
        // missing, repeated or out of order fails here.
        QCOMPARE(read, text);
        // Stops before the last line, which is not justified. The bound is written as i + 1
        // because size() - 1 would wrap round to a huge number for an empty list.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY(std::abs(lines[i].left() - panel.left()) < 2);
            // The right edge has more room than the 2 pixels allowed at the left: a justified line
            // may end up to 40 design units short of the panel's edge.
            QVERIFY(lines[i].right() > panel.right() - ui::w(40));
        }
        QVERIFY(std::abs(lines.back().right() - panel.right()) < 2);
        // The last line must also begin away from the left edge. Otherwise a line stretched over
        // the whole width would pass the check above too.
        QVERIFY(lines.back().left() > panel.left() + 2);
    }

    // A line the service ends with a break is not justified either: it ends at the right, as
    // the last line does.
    void aDescriptionLineBeforeABreakEndsAtTheRight() {
        const QString first = QString::fromUtf8("《金城》简介！");
        const QString second = QStringLiteral("2024-05-02 12:30");
        // The break comes after a short line, so its place is decided by the alignment and not by
        // the panel's width.
        ShowMovieDetailDescriptionDialog(QStringLiteral("t"), first + "\n" + second,
                                         QStringLiteral("s"));
        auto* sheet = qobject_cast<DescriptionSheet*>(DialogApp::top()->content());
        QVERIFY(sheet);
        DialogApp::settle();
        support::TextRecorder recorder(sheet->size());
        recorder.record(sheet);
        const QRectF panel = sheet->panel();
        const auto lines = recorder.lines(panel);
        for (const QString& text : {first, second}) {
            const support::TextLine* line = support::lineShowing(lines, text);
            // The check returns from the test when no line shows the text, so the pointer is valid
            // in the next line.
            QVERIFY2(line, qPrintable(support::describe(lines)));
            QVERIFY2(std::abs(line->right() - panel.right()) < 2, qPrintable(text));
        }
    }

    void successTextKeepsTwoLines() {
        ShowSuccessDialog(QStringLiteral("line one\nline two\nline three"));
        auto* view = qobject_cast<SuccessNoticeView*>(DialogApp::top()->content());
        const QStringList lines = view->visibleLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("line one"));
        // The third line is not dropped silently: the second one ends with an ellipsis to show
        // that text was cut.
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
    }

    void backToastAsksTheNativeSide() {
        QVariantMap received;
        QString method;
        engine::setNativeMethodHandler(
            nullptr, QStringLiteral("com.velmor.tv.video/jump_plugin"),
            [&](const engine::MethodCall& call, engine::ReplyCallback reply) {
                // Copied out of the call, so the method and its arguments can be compared after
                // the handler has returned.
                method = call.method;
                received = call.arguments.toMap();
                reply(engine::MethodResult::success());
            });
        // The depth is taken before the call, since a toast belongs to the native side and must
        // not add a route.
        const int before = DialogApp::depth();
        ShowBackToastDialog(QStringLiteral("again"));
        QCOMPARE(DialogApp::depth(), before);  // no dialog
        // The method and its arguments are compared only after pending events have run, so the
        // handler need not be called within ShowBackToastDialog() itself.
        DialogApp::settle();
        QCOMPARE(method, QStringLiteral("showToast"));
        QCOMPARE(received, (QVariantMap{{"title", "again"}}));
        // An empty handler takes the old one off. That one refers to locals of this test and must
        // not be called after they have gone; it also sets up the call without a native side.
        engine::setNativeMethodHandler(nullptr, QStringLiteral("com.velmor.tv.video/jump_plugin"),
                                       {});
        // Without a native side the call is made and nothing happens.
        ShowBackToastDialog(QStringLiteral("again"));
        DialogApp::settle();
        QCOMPARE(DialogApp::depth(), before);
    }

    void versions_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        // True when the remote version is newer than the local one; an equal or older one is not
        // due.
        QTest::addColumn<bool>("due");
        QTest::newRow("equal") << "1.2.3"
                               << "1.2.3" << false;
        // Compared as text, "1.2.10" would come before "1.2.3"; as numbers 10 is greater than 3.
        QTest::newRow("newer patch, by number") << "1.2.3"
                                                << "1.2.10" << true;
        QTest::newRow("older") << "1.2.10"
                               << "1.2.3" << false;
        // toNumber() gives 20000 for both of these, so needUpdate() cannot decide by that number
        // and has to compare part by part.
        QTest::newRow("2.0.0 is newer than 1.100.0") << "1.100.0"
                                                     << "2.0.0" << true;
        QTest::newRow("1.100.0 is older than 2.0.0") << "2.0.0"
                                                     << "1.100.0" << false;
        // The same clash one part lower: 10000 + 200 + 100 and 10000 + 300 + 0 are both 10300.
        QTest::newRow("1.3.0 is newer than 1.2.100") << "1.2.100"
                                                     << "1.3.0" << true;
        QTest::newRow("a fourth part is ignored") << "1.2.3"
                                                  << "1.2.3.4" << false;
        QTest::newRow("the application's own") << "1.0.0"
                                               << "1.0.1" << true;
    }
    void versions() {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(bool, due);
        QCOMPARE(needUpdate(local, remote), due);
    }

    void toNumberAsWritten() {
        // The parts are weighted 10000, 100 and 1, so 1.2.3 gives 10000 + 200 + 3.
        QCOMPARE(toNumber(QStringLiteral("1.2.3")), 10203);
        // A part of 100 or more runs over into the next one: 10000 + 100 * 100 equals the 20000 of
        // 2.0.0. The number therefore keeps the order of versions only while the second and third
        // parts stay below 100.
        QCOMPARE(toNumber(QStringLiteral("1.100.0")), 20000);
        QCOMPARE(toNumber(QStringLiteral("2.0.0")), 20000);
        QCOMPARE(toNumber(QStringLiteral("1.2.3.4")), 10203);
        // Fewer than three parts, an empty part, and a letter, space or sign in one of the first
        // three are refused. A fourth part is merely ignored, as above.
        for (const char* bad :
             {"1.2", "", "1", "1.a.3", "1..3", "1.2.3x", "1. 2.3", "v1.2.3", "1.2.-"}) {
            QVERIFY_THROWS_EXCEPTION(VersionError, toNumber(QString::fromLatin1(bad)));
            // A bad version throws on either side of the comparison and is not reported as "no
            // update", so a caller has to be ready for VersionError.
            QVERIFY_THROWS_EXCEPTION(VersionError,
                                     needUpdate(QStringLiteral("1.0.0"), QString::fromLatin1(bad)));
            QVERIFY_THROWS_EXCEPTION(VersionError,
                                     needUpdate(QString::fromLatin1(bad), QStringLiteral("1.0.0")));
        }
    }
};

QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
