// The personal pages in a real window, moved through by keys: the VIP page with its plans and
// code, the help list and a topic, the history and the favourites grids, the device page. When
// VELMOR_SHOTS_DIR names a folder, a screenshot of each is saved there for a person to look at.

#include "user_fixture.h"

#include "screens/device_info_screen.h"
#include "screens/user/collect_video_list_screen.h"
#include "screens/user/history_video_list_screen.h"
#include "screens/user/user_help_screen.h"
#include "screens/user/vip_buy_screen.h"
#include "views/poster_grid.h"

#include "service/catalogue_ids.h"
#include "ui/qr_view.h"

#include <QDir>

// Opens each personal page on a fresh stack, steps through it with key events and checks where
// focus or navigation ended up before taking a picture. One window, one login and nine saved
// history rows, all made in initTestCase, serve every case. The cases wait for page data before
// pressing keys, because the rows and cards have to exist before focus can move onto them.
class UserScreensTest : public QObject {
    Q_OBJECT
    user_fixture::App app;

    // Finishes running animations and draws two more frames, so the grab shows a settled page. The
    // image is returned even when no folder is set, which lets vipPage read its pixels.
    QImage shot(const QString& name) {
        app.animations.finish();
        app.frame();
        app.frame();
        const QImage image = app.root->grab().toImage();
        const QString folder = qEnvironmentVariable("VELMOR_SHOTS_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + "/" + name + ".png");
        }
        return image;
    }
    // Waits for the posters the window shows.
    void postersIn(QWidget* page) {
        // The result is dropped on purpose: if some poster has not settled within 5 s, the case
        // goes on and its own checks decide. Hidden cards are not waited for.
        [[maybe_unused]] const bool ok = QTest::qWaitFor(
            [&] {
                app.settle();
                for (auto* card : page->findChildren<PosterGridCard*>())
                    if (card->isVisible() && !card->posterSettled()) return false;
                return true;
            },
            5000);
    }
    void save(qint64 vid, qint64 type, const QString& title, const std::string& thumb,
              int minutesAgo) {
        VideosCompanion c;
        c.vid = Value<int64_t>::of(vid);
        c.type = Value<int64_t>::of(type);
        c.title = Value<QString>::of(title);
        c.thumb = Value<QString>::of(fixture::q(app.svc->origin() + thumb));
        // Negative seconds reach into the past: minutesAgo 3 gives -180 s.
        c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
        // Runs the write to its end, so the row is stored when save returns.
        fixture::run(kit::find<AppDb>()->saveVideo(c));
    }

  private slots:
    void initTestCase() {
        app.start({user_fixture::blank("/"), user_fixture::page<VipBuyScreen>("/vip-center"),
                   user_fixture::page<UserHelpScreen>("/user-help"),
                   user_fixture::page<UserHelpDetailScreen>("/user-help-detail"),
                   user_fixture::page<HistoryVideoList>("/history"),
                   user_fixture::page<CollectVideoList>("/collect"),
                   user_fixture::page<DeviceInfoScreen>("/device-info"),
                   user_fixture::blank("/login"), user_fixture::blank("/video-detail")},
                  QSize(1280, 720));
        app.login();
        // Nine different ids, each a minute older than the one before: i = 0 is saved as now, i =
        // 8 as eight minutes ago. historyGrid counts on exactly these nine.
        for (int i = 0; i < 9; ++i)
            save(service::ids::kFirstMovie + i, 1, QStringLiteral("فىلىم %1").arg(i),
                 "/images/poster/" + std::to_string(service::ids::kFirstMovie + i) + ".jpg", i);
    }
    void cleanupTestCase() { app.stop(); }

    void vipPage() {
        auto* page = app.open<VipBuyScreen>("/vip-center");
        QVERIFY(QTest::qWaitFor([&] { return !page->qrView()->text().isEmpty(); }, 10000));
        // From nothing focused the first Down finds the back control at the top, the next ones
        // the plans.
        for (int i = 0; i < 4 && user_fixture::primaryLabel() != QLatin1String("vip-plan-1"); ++i)
            app.key(Qt::Key_Down);
        // The loop also ends after four presses without reaching the plan; this check tells the
        // two endings apart.
        QCOMPARE(user_fixture::primaryLabel(), QString("vip-plan-1"));
        // A plan gaining focus asks for a new order, and the code is blank while that is pending,
        // so its text is awaited again before the picture.
        QTRY_VERIFY(!page->qrView()->text().isEmpty());
        const QImage image = shot("vip_center");
        // The grab is of the root widget, so the code's corner is mapped into root coordinates.
        const QRect qr(page->qrView()->mapTo(app.root.get(), QPoint(0, 0)), page->qrView()->size());
        // Two pixels in from the corner lies in the code's white margin.
        QCOMPARE(QColor(image.pixel(qr.topLeft() + QPoint(2, 2))), QColor(Qt::white));
        bool dark = false;
        // Scans the middle row and stops at the first pure black pixel; a blank square has none
        // and fails.
        for (int x = qr.left(); x < qr.right() && !dark; ++x)
            dark = QColor(image.pixel(x, qr.center().y())) == QColor(Qt::black);
        QVERIFY(dark);
    }

    void helpPages() {
        auto* page = app.open<UserHelpScreen>("/user-help");
        QTRY_VERIFY(!page->state()->helpItems.empty());
        app.frame();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        // Only the prefix is compared, so the case does not depend on which row two presses reach.
        QVERIFY(user_fixture::primaryLabel().startsWith("help-row-"));
        shot("user_help");
        app.key(Qt::Key_Return);
        QCOMPARE(app.nav().current()->bareName(), QString("/user-help-detail"));
        app.frame();
        shot("user_help_detail");
    }

    void historyGrid() {
        auto* page = app.open<HistoryVideoList>("/history");
        QTRY_COMPARE(page->controller()->data().size(), size_t(9));
        app.frame();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        postersIn(page);
        // Either sign will do: a focused index held by the controller, or a history label on the
        // primary focus.
        QVERIFY(page->controller()->focusedIndex() >= 0 ||
                user_fixture::primaryLabel().startsWith("history-"));
        shot("history");
    }

    void favouritesGrid() {
        auto* page = app.open<CollectVideoList>("/collect");
        // initTestCase saves no favourites; the 18 come from what the page loads itself.
        QTRY_COMPARE(page->controller()->data().data.list1.size(), size_t(18));
        app.frame();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        postersIn(page);
        QVERIFY(user_fixture::primaryLabel().startsWith("collect-"));
        shot("collect");
    }

    void devicePage() {
        auto* page = app.open<DeviceInfoScreen>("/device-info");
        QTRY_VERIFY(!page->rows().isEmpty());
        app.frame();
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Down);
        shot("device_info");
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class.
QTEST_MAIN(UserScreensTest)
#include "test_user_screens.moc"
