// The host's early start: the application program is loaded before the application object
// exists, from the executable's folder whatever the working directory, and the engine then starts
// that same program.

#include "engine/engine.h"
#include "engine/method_channel.h"

#include "io_wait.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The stand-in program, relative to the test executable's folder.
const char* const kProbe = "probe/app.so";

}  // namespace

class EnginePreloadTest : public QObject {
    Q_OBJECT

  private slots:
    void theProgramLoadedEarlyIsTheOneStarted() {
        const QByteArray program = QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QString::fromUtf8(kProbe))
                                       .toUtf8();
        // Loaded on the preload's worker, not by anything since: no view controller exists yet.
        QTRY_VERIFY_WITH_TIMEOUT(dlopen(program.constData(), RTLD_NOW | RTLD_NOLOAD),
                                 fixture::ioWaitMs(10'000));

        int started = 0;
        engine::setNativeMethodHandler(
            nullptr, QStringLiteral("probe"),
            [&started](const engine::MethodCall&, engine::ReplyCallback reply) {
                ++started;
                reply(engine::MethodResult::success());
            });
        VelmorEngineProperties p{};
        p.assets_path = "probe/assets";
        p.app_program_path = kProbe;
        VelmorViewControllerRef controller = VelmorViewControllerCreate(640, 360, &p);
        QVERIFY(controller);
        QTRY_COMPARE(started, 1);
        auto* view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("probeRoot")));
        VelmorViewControllerDestroy(controller);
        engine::setNativeMethodHandler(nullptr, QStringLiteral("probe"), {});
    }
};

int main(int argc, char** argv) {
    // The relative path is resolved at the call, before the application object: from elsewhere.
    const QByteArray before = QDir::currentPath().toUtf8();
    if (chdir(QDir::tempPath().toUtf8().constData()) != 0) return 2;
    VelmorEngineProperties p{};
    p.app_program_path = kProbe;
    VelmorEnginePreload(&p);
    if (chdir(before.constData()) != 0) return 2;

    QApplication application(argc, argv);
    EnginePreloadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_engine_preload.moc"
