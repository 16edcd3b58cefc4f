// The host process without a display: what the application receives, the start-up order, and
// the failures of a missing application program.

#include "host_process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class HostProcessTest : public QObject {
    Q_OBJECT

  private slots:
    // Arguments reach the application's entry point as UTF-8, each in its place; one that is not
    // valid UTF-8 (a stray byte, an encoded surrogate half, an overlong or cut-off sequence)
    // becomes an empty text.
    void argumentsReachTheApplicationAsUtf8() {
        HostProcess host;
        host.start(
            HostProcess::hostPath(),
            QStringLiteral("a b $'\\xf0\\x9f\\x8e\\xac' $'\\xff' $'\\xed\\xa0\\x80' $'\\xc0\\xaf' "
                           "$'x\\xe2\\x82' '' $'\\xd8\\xa6'"),
            QStringLiteral("offscreen"));
        QTRY_VERIFY_WITH_TIMEOUT(host.logContains(QStringLiteral("entry point called")), 15000);
        QTRY_VERIFY(host.logContains(QStringLiteral("argument 8 ")));
        QVERIFY(host.logContains(QStringLiteral("entry point called with 9 arguments")));
        const QStringList expected{QStringLiteral("61"),
                                   QStringLiteral("62"),
                                   QStringLiteral("f09f8eac"),
                                   QString(),
                                   QString(),
                                   QString(),
                                   QString(),
                                   QString(),
                                   QStringLiteral("d8a6")};
        for (int i = 0; i < expected.size(); ++i) {
            const QString line = QStringLiteral("argument %1 utf-8: ").arg(i);
            const int at = host.indexOf(line);
            QVERIFY2(at >= 0, qPrintable(line));
            QCOMPARE(host.log()[at].section(line, 1).trimmed(), expected[i]);
        }
    }

    // The six plugins are registered once each, in their order, after the view exists and before
    // it is attached to the window; the application starts after that.
    void startUpOrderAndWhatItLoads() {
        HostProcess host;
        host.start(HostProcess::hostPath(), {}, QStringLiteral("offscreen"));
        QTRY_VERIFY_WITH_TIMEOUT(host.logContains(QStringLiteral("entry point called")), 15000);
        const QStringList plugins{
            QStringLiteral("WindowFramePlugin"), QStringLiteral("MediaPlayerPlugin"),
            QStringLiteral("FullScreenPlugin"),  QStringLiteral("SqliteLibrariesPlugin"),
            QStringLiteral("BrowserViewPlugin"), QStringLiteral("WindowTitlePlugin")};
        QStringList registered;
        for (const QString& line : host.log()) {
            const int at = line.indexOf(QStringLiteral("registrar for plugin "));
            if (at >= 0) registered << line.mid(at + 21).remove(u'"').trimmed();
        }
        QCOMPARE(registered, plugins);
        const int created = host.indexOf(QStringLiteral("view created 1280 x 720"));
        const int first = host.indexOf(QStringLiteral("registrar for plugin WindowFramePlugin"));
        const int last = host.indexOf(QStringLiteral("registrar for plugin WindowTitlePlugin"));
        const int attached = host.indexOf(QStringLiteral("view attached to its window"));
        const int entry = host.indexOf(QStringLiteral("entry point called"));
        QVERIFY(created >= 0 && attached >= 0);
        QVERIFY(created < first);
        QVERIFY(last < attached);
        QVERIFY(attached < entry);

        // The browser plugin is registered, yet the browser engine stays out of the start-up.
        QTRY_VERIFY_WITH_TIMEOUT(host.logContains(QStringLiteral("window shown")), 15000);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(host.pid()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets"));
        QVERIFY(!mapped.contains("WebEngine"));
    }

    // Without a loadable application program the host says so and leaves with 1.
    void missingApplicationProgramExitsWithOne_data() {
        QTest::addColumn<QString>("program");  // what data/app.so is: "" none, "text", or a library
        QTest::newRow("no data folder") << QString();
        QTest::newRow("not a shared object") << QStringLiteral("text");
        QTest::newRow("no entry point") << QStringLiteral(VELMOR_SAMPLE_LIBRARY);
    }
    void missingApplicationProgramExitsWithOne() {
        QFETCH(QString, program);
        QTemporaryDir dir;
        const QString host = dir.filePath(QStringLiteral("video"));
        QVERIFY(QFile::copy(HostProcess::hostPath(), host));
        QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);
        if (!program.isEmpty()) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
            const QString target = dir.filePath(QStringLiteral("data/app.so"));
            if (program == QLatin1String("text")) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("not a program\n");
            } else {
                QVERIFY(QFile::copy(program, target));
            }
        }
        HostProcess process;
        process.start(host, {}, QStringLiteral("offscreen"));
        QVERIFY(process.waitForExit());
        QCOMPARE(process.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.process().exitCode(), 1);
        QVERIFY(process.log().contains(QStringLiteral("Failed to create view controller.")));
        QVERIFY(!process.logContains(QStringLiteral("entry point called")));
    }
};

QTEST_GUILESS_MAIN(HostProcessTest)
#include "test_host_process.moc"
