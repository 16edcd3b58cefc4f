// The update dialogs against the local content service's installer: what they show, the back
// rule, and the download with its progress and its final status.

#include "dialog_fixture.h"

#include "tools/dialogs/dialogs.h"
#include "views/update_dialog_view.h"
#include "views/update_dialog_view_windows.h"

#include "engine/method_channel.h"
#include "service/content_service.h"
#include "services/file_downloader.h"

#include <QFile>

using fixture::DialogApp;

class UpdateDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DialogApp> app;
    std::unique_ptr<service::ContentService> server;

    QString installerAddress() const {
        return QString::fromStdString(server->origin()) + QStringLiteral("/download/velmor.exe");
    }
    QString installerPath() const {
        return services::paths::documentsDir() + QStringLiteral("/velmor.exe");
    }
    // Entry 0 for the desktop, entry 1 for another one.
    AppUpdateEntity reply(const QString& name,
                          const QString& title = QStringLiteral("Faster start")) const {
        AppUpdateEntity e;
        AppUpdateData first;
        first.vCode = QStringLiteral("1.2.0");
        first.title = title;
        first.param.push_back(Param{name, installerAddress()});
        AppUpdateData second;
        second.vCode = QStringLiteral("9.9.9");
        second.title = QStringLiteral("other desktop");
        second.param.push_back(Param{name, QString::fromStdString(server->origin()) +
                                               QStringLiteral("/download/velmor-desktop.bin")});
        e.data = {first, second};
        return e;
    }
    static UpdateDialogViewWindows* desktopDialog() {
        return qobject_cast<UpdateDialogViewWindows*>(DialogApp::top()->content());
    }
    static void press(ui::FocusableWidget* button) {
        QVERIFY(button && button->isVisible());
        button->focusNode()->activate();
        DialogApp::settle();
    }

  private slots:
    void initTestCase() {
        app = std::make_unique<DialogApp>();
        server = std::make_unique<service::ContentService>();
        QVERIFY(server->start() > 0);
    }
    void cleanupTestCase() {
        server.reset();
        app.reset();
    }
    void init() {
        app->reset();
        server->clearOverrides();
        QFile::remove(installerPath());
    }

    // "later" shows first only when the entry allows it; then a back request closes the dialog,
    // otherwise the back keys do nothing.
    void buttonsAndBackRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("postpone");
        QTest::newRow("name 1") << "1" << true;
        QTest::newRow("name 0") << "0" << false;
        QTest::newRow("no name") << "" << false;
    }
    void buttonsAndBackRule() {
        QFETCH(QString, name);
        QFETCH(bool, postpone);
        showUpdateDialogWindows(reply(name));
        DialogApp::settle();
        UpdateDialogViewWindows* dialog = desktopDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->versionText(), QStringLiteral("1.2.0"));  // entry 0 on every desktop
        QCOMPARE(dialog->releaseText(), QStringLiteral("Faster start"));
        QCOMPARE(dialog->downloadAddress(), installerAddress());
        QCOMPARE(dialog->laterButton() != nullptr, postpone);
        if (postpone) QVERIFY(dialog->laterButton()->x() < dialog->updateButton()->x());
        // Nothing holds the focus at the start.
        app->frame();
        QVERIFY(!dialog->updateFocused() && !dialog->laterFocused());

        app->key(Qt::Key_Escape);
        QCOMPARE(DialogApp::depth(), postpone ? 1 : 2);
        if (postpone) return;
        kit::Route* route = DialogApp::top();
        QVERIFY(route->isDialog());
        // A direct pop is not asked.
        DialogApp::navigator().back();
        QCOMPARE(DialogApp::depth(), 1);
    }

    void laterClosesTheDialog() {
        showUpdateDialogWindows(reply(QStringLiteral("1")));
        DialogApp::settle();
        // The first arrow key moves into the dialog, to the node furthest in its direction;
        // "later" stands to the left of "update".
        app->key(Qt::Key_Left);
        UpdateDialogViewWindows* dialog = desktopDialog();
        QVERIFY(dialog->updateFocused());
        app->key(Qt::Key_Left);
        QVERIFY(dialog->laterFocused());
        QVERIFY(!dialog->updateFocused());
        app->key(Qt::Key_Return);
        QCOMPARE(DialogApp::depth(), 1);
    }

    void releaseTextShowsSixLines() {
        showUpdateDialogWindows(
            reply(QStringLiteral("1"), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8")));
        const QStringList lines = desktopDialog()->releaseLines();
        QCOMPARE(lines, (QStringList{"1", "2", "3", "4", "5", "6"}));
    }

    // A reply without the entry has nothing to install: the viewer can still leave.
    void missingEntryDoesNotTrapTheViewer() {
        showUpdateDialogWindows(AppUpdateEntity{});
        UpdateDialogViewWindows* dialog = desktopDialog();
        QVERIFY(dialog->laterButton());
        QCOMPARE(dialog->versionText(), QString());
        app->key(Qt::Key_Escape);
        QCOMPARE(DialogApp::depth(), 1);
    }

    // The download fills the bar, lands in the documents directory, starts nothing on this
    // desktop and brings the buttons back; the dialog stays open.
    void downloadCompletes() {
        showUpdateDialogWindows(reply(QStringLiteral("0")));
        UpdateDialogViewWindows* dialog = desktopDialog();
        press(dialog->updateButton());
        QVERIFY(dialog->downloading());
        QVERIFY(!dialog->updateButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->downloading(), 10000);
        DialogApp::settle();
        QVERIFY(dialog->updateButton()->isVisible());
        QCOMPARE(dialog->progress(), 1.0);
        QFile file(installerPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray::fromStdString(server->installerBytes()));
        QCOMPARE(DialogApp::top()->content(), dialog);
        QCOMPARE(server->requests("/download/velmor.exe").size(), size_t(1));
    }

    // A failed download shows the error notice over the dialog and brings the buttons back;
    // a notice closed early by a tap leaves the dialog open after its 3 s, so "update" can be
    // pressed again (the dialog may be one the viewer cannot leave).
    void downloadFails_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("not found") << 404;
    }
    void downloadFails() {
        QFETCH(int, status);
        server->setFailStatus("/download/velmor.exe", status);
        showUpdateDialogWindows(reply(QStringLiteral("0")));
        UpdateDialogViewWindows* dialog = desktopDialog();
        kit::Route* dialogRoute = DialogApp::top();
        press(dialog->updateButton());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->downloading(), 10000);
        DialogApp::settle();
        auto* notice = dynamic_cast<ErrorNoticeView*>(DialogApp::top()->content());
        QVERIFY(notice);
        QCOMPARE(notice->text(), kit::tr("خاتالىق كۆرۈلدى"));
        QVERIFY(dialog->updateButton()->isVisible());
        QVERIFY(!QFile::exists(installerPath()));
        app->click(QPoint(3, 3));
        QCOMPARE(DialogApp::top(), dialogRoute);
        DialogApp::advance(3000);
        QCOMPARE(DialogApp::depth(), 2);
        QCOMPARE(DialogApp::top(), dialogRoute);
    }

    // Closing the dialog does not stop the download, and nothing touches the closed dialog.
    void downloadOutlivesTheDialog() {
        server->holdReplies("/download/velmor.exe");
        showUpdateDialogWindows(reply(QStringLiteral("1")));
        press(desktopDialog()->updateButton());
        DialogApp::navigator().back();
        DialogApp::settle();
        server->releaseReplies("/download/velmor.exe");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installerPath()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(services::FileDownloader::instance().pending(), 0, 10000);
        DialogApp::settle();
        QCOMPARE(DialogApp::names(), QStringList{"/"});
    }

    // The mobile dialog hands the download to the native side and shows what it reports.
    void mobileDialog() {
        QString sentMethod;
        QVariantMap sent;
        engine::setNativeMethodHandler(
            nullptr, QString::fromLatin1(UpdateDialogView::kChannel),
            [&](const engine::MethodCall& call, engine::ReplyCallback answer) {
                sentMethod = call.method;
                sent = call.arguments.toMap();
                answer(engine::MethodResult::success());
            });
        showUpdateDialog(reply(QStringLiteral("0")));
        auto* dialog = qobject_cast<UpdateDialogView*>(DialogApp::top()->content());
        QVERIFY(dialog);
        app->frame();
        app->frame();
        QVERIFY(dialog->updateFocused());
        app->key(Qt::Key_Return);
        QCOMPARE(sentMethod, QStringLiteral("appDownload"));
        QCOMPARE(sent, (QVariantMap{{"apkUrl", installerAddress()}}));
        QVERIFY(!dialog->downloading());

        const QString channel = QString::fromLatin1(UpdateDialogView::kChannel);
        auto call = [&](const QString& method, const QVariant& argument) {
            engine::MethodResult result;
            bool done = false;
            engine::simulateIncomingCall(channel, method, argument,
                                         [&](const engine::MethodResult& r) {
                                             result = r;
                                             done = true;
                                         });
            [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return done; }, 20000);
            DialogApp::settle();
            return result;
        };
        engine::MethodResult r = call(QStringLiteral("updateProgress"), QStringLiteral("0.5"));
        QVERIFY(r.isSuccess());
        QCOMPARE(r.value.toString(), QString());
        QVERIFY(dialog->downloading());
        QCOMPARE(dialog->progress(), 0.5);

        QVERIFY(call(QStringLiteral("updateProgress"), QStringLiteral("half")).isSuccess());
        QCOMPARE(dialog->progress(), 0.5);

        QVERIFY(call(QStringLiteral("nonsense"), QVariant()).isNotImplemented());

        QVERIFY(call(QStringLiteral("showError"), QStringLiteral("disk full")).isSuccess());
        auto* notice = dynamic_cast<ErrorNoticeView*>(DialogApp::top()->content());
        QVERIFY(notice);
        QCOMPARE(notice->text(), kit::tr("خاتالىق كۆرۈلدى") + QStringLiteral("  disk full"));
        QVERIFY(!dialog->downloading());

        // After the dialog has gone, progress changes nothing; an error still shows its notice.
        DialogApp::navigator().clearAndPush(QStringLiteral("/"));
        DialogApp::settle();
        QVERIFY(call(QStringLiteral("updateProgress"), QStringLiteral("0.7")).isSuccess());
        QCOMPARE(DialogApp::depth(), 1);
        QVERIFY(call(QStringLiteral("showError"), QStringLiteral("late")).isSuccess());
        QCOMPARE(DialogApp::depth(), 2);
        notice = dynamic_cast<ErrorNoticeView*>(DialogApp::top()->content());
        QVERIFY(notice);
        QCOMPARE(notice->text(), kit::tr("خاتالىق كۆرۈلدى") + QStringLiteral("  late"));
        engine::setNativeMethodHandler(nullptr, channel, {});
    }
};

QTEST_MAIN(UpdateDialogTest)
#include "test_update_dialog.moc"
