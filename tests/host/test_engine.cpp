// The engine: loading the application program, its entry point, the view, plugins' registrars
// and the method channels.

#include "engine/app_api.h"
#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResult;

namespace {

// The stand-in program, relative to the test executable's folder.
const char* const kProbe = "probe/app.so";

// Filled by the handler below: calls shows whether and how often the program ran, arguments what
// reached it.
struct Started {
    int calls = 0;
    QVariantList arguments;
};

// Records the probe's "started" call, as its native side.
std::shared_ptr<Started> listenForStart() {
    // Shared between the test and the handler, because the handler stays registered after the test
    // function returns and a reference to a local would dangle.
    auto started = std::make_shared<Started>();
    engine::setNativeMethodHandler(nullptr, QStringLiteral("probe"),
                                   [started](const MethodCall& call, engine::ReplyCallback reply) {
                                       ++started->calls;
                                       started->arguments = call.arguments.toList();
                                       reply(MethodResult::success());
                                   });
    return started;
}

// Creates a 640 by 360 view controller for the probe; the caller destroys it. The argv vector ends
// with this function although the program reads its arguments on a later turn, so the entry point
// test also relies on creation keeping its own copy of the list.
VelmorViewControllerRef createProbe(const char* program = kProbe, const char* entry = nullptr,
                                    std::vector<const char*> argv = {}) {
    // Value-initialised, so a property not set below is zero or null.
    VelmorEngineProperties p{};
    p.assets_path = "probe/assets";
    p.app_program_path = program;
    p.entry_point = entry;
    p.entry_point_argc = int(argv.size());
    p.entry_point_argv = argv.data();
    return VelmorViewControllerCreate(640, 360, &p);
}

// Top-level event delegate that claims whatever it is given. Its last parameter is the user data
// from registration, here an int that counts the calls.
bool claimAll(void*, void*, void* calls) {
    ++*static_cast<int*>(calls);
    return true;
}

}  // namespace

// Drives the engine through its C interface and the method channels. Creation only queues the
// program's start, so a test checks the state before the event loop turns and then lets it turn
// with QTRY or QCoro::waitFor. Tests that set an "echo" or "gate" handler clear it at their end,
// since a null registrar leaves no plugin whose shutdown would remove it.
class EngineTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows fail at different steps: the first has no library to load, the second loads the
    // real probe but asks for a function it does not export.
    void missingProgramOrEntryPointFailsAtCreation_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("no such file") << QByteArray("probe/none.so") << QByteArray();
        QTest::newRow("no such entry point") << QByteArray(kProbe) << QByteArray("no_such_entry");
    }
    void missingProgramOrEntryPointFailsAtCreation() {
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, entry);
        auto started = listenForStart();
        // An empty entry is passed as null, which selects the default entry point, so the first
        // row can fail only because of its file.
        QVERIFY(!createProbe(program.constData(), entry.isEmpty() ? nullptr : entry.constData()));
        // Gives a start that was queued by mistake the chance to run before the calls are counted.
        QCoreApplication::processEvents();
        QCOMPARE(started->calls, 0);
    }

    // The host registers its plugins and attaches the view between creation and the next turn.
    void entryPointRunsOnTheNextTurnWithItsArguments() {
        auto started = listenForStart();
        // A plain letter, a four-byte UTF-8 character and an empty text: the list must arrive
        // decoded, and the empty last element must not be dropped.
        VelmorViewControllerRef controller =
            createProbe(kProbe, nullptr, {"a", "\xf0\x9f\x8e\xac", ""});
        QVERIFY(controller);
        auto* view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(640, 360));
        // Nothing has turned the event loop since creation, so neither the probe's root widget nor
        // its "started" call may exist yet.
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("probeRoot")));
        QCOMPARE(started->calls, 0);

        // Turns the event loop until the probe reports. It sets its root widget before it sends
        // "started", so the root can be looked up right after this.
        QTRY_COMPARE(started->calls, 1);
        QCOMPARE(started->arguments,
                 (QVariantList{QStringLiteral("a"), QStringLiteral("🎬"), QString()}));
        QWidget* root = view->findChild<QWidget*>(QStringLiteral("probeRoot"));
        QVERIFY(root);
        // The root fills the view, and the view hands its keyboard focus on to it.
        QCOMPARE(root->geometry(), view->rect());
        QCOMPARE(view->focusProxy(), root);
        const QString assets =
            QString::fromUtf8(VelmorEngineGetAssetsPath(VelmorViewControllerGetEngine(controller)));
        // The path was given as relative; the engine reports it resolved against the executable's
        // folder.
        QCOMPARE(
            assets,
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("probe/assets")));
        VelmorViewControllerDestroy(controller);
    }

    void relativePathsBelongToTheExecutableNotTheWorkingDirectory() {
        const QString before = QDir::currentPath();
        // From the temporary folder "probe/app.so" would not be found, so creation succeeds only
        // if the path is resolved from the executable's folder.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        VelmorViewControllerRef controller = createProbe();
        // Restored before the check, because a failing QVERIFY returns at once and would leave the
        // following tests in the wrong folder.
        QDir::setCurrent(before);
        QVERIFY(controller);
        VelmorViewControllerDestroy(controller);
    }

    // Shut down before its first turn, the engine never starts the program.
    void shutDownBeforeTheFirstTurnNeverStarts() {
        auto started = listenForStart();
        VelmorViewControllerRef controller = createProbe();
        QVERIFY(controller);
        // A QPointer turns null when its widget is deleted. No event runs between the destroy call
        // and the check, so the view must be gone by the time that call returns.
        QPointer<QWidget> view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        VelmorViewControllerDestroy(controller);
        QVERIFY(!view);
        // The first turn is a zero-time call queued at creation: one queued after it proves that
        // it would have run by now.
        bool later = false;
        QTimer::singleShot(0, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(started->calls, 0);
    }

    void shutDownReleasesTheViewAndThePlugins() {
        auto started = listenForStart();
        VelmorViewControllerRef controller = createProbe();
        QVERIFY(controller);
        VelmorEngineRef eng = VelmorViewControllerGetEngine(controller);
        QPointer<QWidget> view =
            static_cast<QWidget*>(VelmorViewGetWidget(VelmorViewControllerGetView(controller)));
        // The program has to be running first, otherwise there would be no root widget whose
        // release could be checked.
        QTRY_COMPARE(started->calls, 1);
        QPointer<QWidget> root = view->findChild<QWidget*>(QStringLiteral("probeRoot"));
        QVERIFY(root);

        VelmorPluginRegistrarRef registrar =
            VelmorEngineGetPluginRegistrarForPlugin(eng, "SomePlugin");
        QVERIFY(registrar);
        // Asking again under the same plugin name gives the same registrar, not a second one.
        QCOMPARE(VelmorEngineGetPluginRegistrarForPlugin(eng, "SomePlugin"), registrar);
        QCOMPARE(VelmorPluginRegistrarGetEngine(registrar), eng);
        int destroyed = 0;
        // The handler is a plain function pointer, so the lambda captures nothing and reaches the
        // counter through the user data. The counter must live until the controller is destroyed.
        VelmorPluginRegistrarSetDestructionHandler(
            registrar, [](void* n) { ++*static_cast<int*>(n); }, &destroyed);
        // Registered under the plugin's registrar, not null, which ties the handler's life to the
        // engine's shutdown.
        engine::setNativeMethodHandler(registrar, QStringLiteral("owned"),
                                       [](const MethodCall&, engine::ReplyCallback reply) {
                                           reply(MethodResult::success(7));
                                       });
        MethodChannel owned(QStringLiteral("owned"));
        // Shows that the handler answers while the engine lives; without this, the not-implemented
        // answer after the shutdown would prove nothing.
        QCOMPARE(QCoro::waitFor(owned.invokeMethod(QStringLiteral("x"))).value, QVariant(7));

        VelmorViewControllerDestroy(controller);
        QCOMPARE(destroyed, 1);
        QVERIFY(!view);
        QVERIFY(!root);
        QVERIFY(!VelmorEngineGetView(eng));
        // The same channel object still accepts calls, but its native side went away with the
        // registrar.
        QVERIFY(QCoro::waitFor(owned.invokeMethod(QStringLiteral("x"))).isNotImplemented());
    }

    void topLevelDelegatesClaimUntilUnregistered() {
        VelmorViewControllerRef controller = createProbe();
        QVERIFY(controller);
        VelmorPluginRegistrarRef registrar = VelmorEngineGetPluginRegistrarForPlugin(
            VelmorViewControllerGetEngine(controller), "Frame");
        int calls = 0;
        // The id returned here is what unregistering takes; the address of calls comes back to
        // claimAll as its last argument.
        const int id =
            VelmorPluginRegistrarRegisterTopLevelEventDelegate(registrar, &claimAll, &calls);
        QWidget window;
        QEvent event(QEvent::Type(VELMOR_TOP_LEVEL_SHOW_REQUEST));
        QVERIFY(VelmorViewControllerHandleTopLevelEvent(controller, &window, &event));
        VelmorPluginRegistrarUnregisterTopLevelEventDelegate(registrar, id);
        QVERIFY(!VelmorViewControllerHandleTopLevelEvent(controller, &window, &event));
        // The first event was claimed and counted. A count of 2 would mean that the delegate still
        // ran after it was unregistered, even if its claim was ignored.
        QCOMPARE(calls, 1);
        VelmorViewControllerDestroy(controller);
    }

    void dpiFollowsTheScreensPixelRatio() {
        QScreen* screen = QGuiApplication::primaryScreen();
        // 96 dots per inch stand for a pixel ratio of 1, so a ratio of 1.5 gives 144. A null
        // screen means the primary one.
        QCOMPARE(VelmorGetDpiForMonitor(screen), unsigned(qRound(96 * screen->devicePixelRatio())));
        QCOMPARE(VelmorGetDpiForMonitor(nullptr), VelmorGetDpiForMonitor(screen));
    }

    // An outgoing call never completes inside invokeMethod, and without a native side it is
    // not-implemented.
    void outgoingCallsAnswerOnALaterTurn() {
        MethodChannel sound(QStringLiteral("com.velmor.tv.video/sound"));
        bool answered = false;
        // Starts as a success, so the not-implemented result checked below can only have come from
        // the callback.
        MethodResult result = MethodResult::success();
        sound.invokeMethod(QStringLiteral("playSound"), {}, [&](const MethodResult& r) {
            answered = true;
            result = r;
        });
        // Checked before any event can run: had invokeMethod called back directly, answered would
        // already be true.
        QVERIFY(!answered);
        QTRY_VERIFY(answered);
        QVERIFY(result.isNotImplemented());

        engine::setNativeMethodHandler(
            nullptr, QStringLiteral("echo"),
            [](const MethodCall& call, engine::ReplyCallback reply) {
                // Joins the method and its argument, so "say:" with "hi" returns "say:hi" and
                // shows that both reached the native side.
                reply(MethodResult::success(call.method + call.arguments.toString()));
            });
        MethodResult echoed =
            QCoro::waitFor(MethodChannel(QStringLiteral("echo"))
                               .invokeMethod(QStringLiteral("say:"), QStringLiteral("hi")));
        QVERIFY(echoed.isSuccess());
        QCOMPARE(echoed.value.toString(), QStringLiteral("say:hi"));
        engine::setNativeMethodHandler(nullptr, QStringLiteral("echo"), {});
    }

    void incomingCallsReachTheApplicationsHandler() {
        MethodChannel channel(QStringLiteral("com.velmor.tv.video/sign"));
        // With no handler set yet, an incoming call is answered as not-implemented instead of
        // waiting for one.
        QVERIFY(
            QCoro::waitFor(engine::simulateIncomingCall(channel.name(), QStringLiteral("getSign")))
                .isNotImplemented());

        channel.setMethodCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> {
            if (call.method == QLatin1String("getSign"))
                co_return MethodResult::success(QStringLiteral("sig"));
            if (call.method == QLatin1String("sendPlayCount")) {
                // Throws for anything but a text, to show that an exception leaving the coroutine
                // becomes an error result carrying its what() message.
                if (call.arguments.typeId() != QMetaType::QString)
                    throw std::runtime_error("not a text");
                co_return MethodResult::success(QStringLiteral("success"));
            }
            co_return MethodResult::notImplemented();
        });
        // Sends one incoming call and turns the event loop until its answer is there, so the
        // checks below can read like plain function calls.
        auto call = [&](const char* method, QVariant args = {}) {
            return QCoro::waitFor(
                engine::simulateIncomingCall(channel.name(), QString::fromLatin1(method), args));
        };
        QCOMPARE(call("getSign").value.toString(), QStringLiteral("sig"));
        QCOMPARE(call("sendPlayCount", QStringLiteral("12")).value.toString(),
                 QStringLiteral("success"));
        // The number 12 is an int, not a QString, so this call takes the throwing branch, while
        // the text "12" above succeeded.
        const MethodResult failed = call("sendPlayCount", 12);
        QVERIFY(failed.isError());
        QCOMPARE(failed.errorMessage, QStringLiteral("not a text"));
        QVERIFY(call("other").isNotImplemented());
        // An empty function removes the handler, and the channel answers as it did before one was
        // set.
        channel.setMethodCallHandler({});
        QVERIFY(call("getSign").isNotImplemented());
    }

    // A newer handler replaces the channel's, but a call already running in the old one keeps
    // its closure alive until it completes.
    void replacingAHandlerKeepsTheRunningCallAlive() {
        engine::ReplyCallback openGate;
        // Keeps the reply instead of calling it, so the call to "gate" stays open for as long as
        // the test wants.
        engine::setNativeMethodHandler(
            nullptr, QStringLiteral("gate"),
            [&](const MethodCall&, engine::ReplyCallback reply) { openGate = reply; });
        auto token = std::make_shared<QString>(QStringLiteral("kept"));
        // Observes the text without owning it: it expires when the last closure holding the token
        // is destroyed.
        std::weak_ptr<QString> watch = token;
        MethodChannel channel(QStringLiteral("com.velmor.tv.video/jump_plugin"));
        channel.setMethodCallHandler([token](MethodCall) -> QCoro::Task<MethodResult> {
            // Suspends until the test opens the gate; the capture is read after resuming.
            co_await MethodChannel(QStringLiteral("gate")).invokeMethod(QStringLiteral("wait"));
            co_return MethodResult::success(*token);
        });
        // Gives up the test's own share, leaving the handler's closure as the only owner.
        token.reset();

        bool done = false;
        MethodResult result;
        engine::simulateIncomingCall(channel.name(), QStringLiteral("goToVipPage"), {},
                                     [&](const MethodResult& r) {
                                         done = true;
                                         result = r;
                                     });
        // Waits until the old handler has started and is suspended at the gate. Replacing it
        // earlier could let the newer one take the call.
        QTRY_VERIFY(bool(openGate));
        channel.setMethodCallHandler([](MethodCall) -> QCoro::Task<MethodResult> {
            co_return MethodResult::success(QStringLiteral("newer"));
        });
        // The channel now holds the newer handler, so only the suspended call can still be keeping
        // the old closure and its token alive.
        QVERIFY(!watch.expired());
        openGate(MethodResult::success());
        QTRY_VERIFY(done);
        // "kept" comes from the old closure, read after resuming; "newer" would mean that the call
        // had switched handlers midway.
        QCOMPARE(result.value.toString(), QStringLiteral("kept"));
        // Once the call has completed, the old closure must be released too, though this may take
        // further turns of the event loop.
        QTRY_VERIFY(watch.expired());
        channel.setMethodCallHandler({});
        engine::setNativeMethodHandler(nullptr, QStringLiteral("gate"), {});
    }

    // Each awaited answer is shared by the call and its reply; a miscounted share frees it while
    // the other still holds it: valgrind reports that at once, a plain run as heap corruption now
    // and then.
    void manyAwaitedCallsEachGetTheirOwnAnswer() {
        engine::setNativeMethodHandler(nullptr, QStringLiteral("echo"),
                                       [](const MethodCall& call, engine::ReplyCallback reply) {
                                           reply(MethodResult::success(call.arguments));
                                       });
        MethodChannel incoming(QStringLiteral("com.velmor.tv.video/sign"));
        incoming.setMethodCallHandler([](MethodCall call) -> QCoro::Task<MethodResult> {
            co_return MethodResult::success(call.arguments);
        });
        // Each round uses its own number as text, in both directions, so an answer left over from
        // another round would not match.
        for (int i = 0; i < 500; ++i) {
            const QString text = QString::number(i);
            const MethodResult out = QCoro::waitFor(
                MethodChannel(QStringLiteral("echo")).invokeMethod(QStringLiteral("say"), text));
            QCOMPARE(out.value.toString(), text);
            const MethodResult in = QCoro::waitFor(
                engine::simulateIncomingCall(incoming.name(), QStringLiteral("getSign"), text));
            QCOMPARE(in.value.toString(), text);
        }
        incoming.setMethodCallHandler({});
        engine::setNativeMethodHandler(nullptr, QStringLiteral("echo"), {});
    }
};

// Creates the application object before the tests run; the widgets, the event loop and
// applicationDirPath() depend on it.
QTEST_MAIN(EngineTest)
#include "test_engine.moc"
