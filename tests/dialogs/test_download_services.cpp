// The queued file downloader against the local content service, the process start and the code
// signature check.

#include "services/code_signature.h"
#include "services/file_downloader.h"
#include "services/process_start.h"

#include "service/content_service.h"

#include "../providers/stream_peer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using services::DownloadStatus;
using services::FileDownloader;

namespace {

// Runs downloads end to end against a server on this machine, and checks the helpers that build
// command lines, start programs and judge signatures. One content service is started before the
// tests, and init() clears its overrides, its request log and the target file. Most download tests
// take a task from task(), pass it to run(), which turns the event loop until a final status
// arrives, then compare that status, the file on disk and the requests the server logged. Two
// tests use a StreamPeer instead, where the size or the encoding of the body matters.
struct Outcome {
    std::optional<DownloadStatus> final;
    QList<DownloadStatus> statuses;
    QList<double> progress;
};

// Runs one task to its end and records what it reported.
Outcome run(FileDownloader& downloader, services::DownloadTask task) {
    // Shared with the callbacks, which may still be called after run() has given up at its
    // deadline; a reference to a local would dangle then.
    auto outcome = std::make_shared<Outcome>();
    downloader.enqueue(
        std::move(task), [outcome](double f) { outcome->progress << f; },
        [outcome](DownloadStatus s) { outcome->statuses << s; },
        [outcome](DownloadStatus s) { outcome->final = s; });
    // qWait() processes events between the checks, so network replies and callbacks can arrive on
    // this thread. After 10 s the loop gives up with final still empty, so callers test it before
    // dereferencing.
    QDeadlineTimer deadline(10000);
    while (!outcome->final && !deadline.hasExpired()) QTest::qWait(5);
    return *outcome;
}

// The marker text makes an unreadable file differ from an empty one in a failed comparison.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Does not create directories, so callers make docs first. QVERIFY returns from this helper alone:
// after a failed open the test is marked failed, but its body goes on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class DownloadServicesTest : public QObject {
    Q_OBJECT
    service::ContentService server;
    QTemporaryDir dir;
    QString address;

    // An empty url means the server's installer, so a test that wants a task without an address
    // has to clear t.url afterwards. The docs directory is not created here; completes() relies on
    // the downloader to make it.
    services::DownloadTask task(const QString& url = {}) const {
        return {url.isEmpty() ? address : url, QStringLiteral("velmor.exe"), dir.path() + "/docs",
                0};
    }
    QString target() const { return dir.path() + "/docs/velmor.exe"; }

  private slots:
    // A failure here makes QtTest skip the test functions. The address is built after start(),
    // from the origin of the running server.
    void initTestCase() {
        QVERIFY(server.start() > 0);
        address = QString::fromStdString(server.origin()) + "/download/velmor.exe";
    }
    // Runs before each data row as well, so request counts start from zero. A target that does not
    // exist is no error.
    void init() {
        server.clearOverrides();
        server.clearRequests();
        QFile::remove(target());
    }

    void completes() {
        FileDownloader downloader;
        const Outcome o = run(downloader, task());
        QVERIFY(o.final);
        QCOMPARE(*o.final, DownloadStatus::Complete);
        // The whole list is compared, so a second Running would fail. The last status goes to the
        // status callback and to the final one.
        QCOMPARE(o.statuses,
                 (QList<DownloadStatus>{DownloadStatus::Enqueued, DownloadStatus::Running,
                                        DownloadStatus::Complete}));
        QVERIFY(!o.progress.isEmpty());
        // Equal neighbours pass, a step back does not.
        QVERIFY(std::is_sorted(o.progress.begin(), o.progress.end()));
        QCOMPARE(o.progress.back(), 1.0);
        QCOMPARE(contents(target()), QByteArray::fromStdString(server.installerBytes()));
    }

    // A failed or refused download never replaces the file the folder held.
    void failuresKeepTheOldFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("url");
        QTest::addColumn<DownloadStatus>("expected");
        QTest::newRow("404") << 404 << QString() << DownloadStatus::NotFound;
        QTest::newRow("500") << 500 << QString() << DownloadStatus::Failed;
        QTest::newRow("plain http off loopback")
            << 0 << "http://example.com/velmor.exe" << DownloadStatus::Failed;
        QTest::newRow("not http at all") << 0 << "file:///etc/passwd" << DownloadStatus::Failed;
        QTest::newRow("nothing listening")
            << 0 << "http://127.0.0.1:1/velmor.exe" << DownloadStatus::Failed;
        // "-" is a marker, since an empty url already selects the server's installer. This row
        // expects NotQueued, while the malformed or refused addresses above end as Failed.
        QTest::newRow("no address") << 0 << "-" << DownloadStatus::NotQueued;
    }
    void failuresKeepTheOldFile() {
        QFETCH(int, status);
        QFETCH(QString, url);
        QFETCH(DownloadStatus, expected);
        QDir().mkpath(dir.path() + "/docs");
        write(target(), "old installer");
        // Status 0 marks the rows that need no answer from the server.
        if (status) server.setFailStatus("/download/velmor.exe", status);
        FileDownloader downloader;
        services::DownloadTask t = task(url == "-" ? QString() : url);
        if (url == "-") t.url.clear();
        const Outcome o = run(downloader, t);
        QVERIFY(o.final);
        QCOMPARE(*o.final, expected);
        QCOMPARE(contents(target()), QByteArray("old installer"));
        // The 404 and 500 rows must reach the server to get their status; these two addresses must
        // leave its log empty.
        if (url.startsWith("http://example.com") || url.startsWith("file:")) {
            QVERIFY(server.requests("/download/velmor.exe").empty());
        }
    }

    // The file is written as it comes: while the UI thread is held up, Qt stops reading once a
    // small buffer is full instead of taking the whole installer into memory.
    void memoryStaysBoundedWhileTheUiThreadIsBusy() {
        // Four times the 24 MiB limit checked below, so a reader that took everything would
        // clearly exceed it.
        const quint64 size = 96 * 1024 * 1024;
        StreamPeer peer(StreamPeer::Kind::Chunked, size, "application/octet-stream");
        FileDownloader downloader;
        auto outcome = std::make_shared<Outcome>();
        downloader.enqueue(task(peer.origin() + "/velmor.exe"), {}, {},
                           [outcome](DownloadStatus s) { outcome->final = s; });
        // Events still run here, so the transfer is well under way, past 4 MiB, before the thread
        // is held up.
        QTRY_VERIFY_WITH_TIMEOUT(peer.produced() > 4 * 1024 * 1024, 30000);
        // No events from here: only Qt's network thread can still take what the peer sends.
        QDeadlineTimer deadline(60000);
        // Yielding handles no events, unlike qWait(), so the downloader's code on this thread
        // cannot read. If the peer gets everything out, the loop ends too and the stalled() check
        // fails.
        while (!peer.stalled() && !peer.completed() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        // What went out so far, the part already in the file included, bounds what is held.
        QVERIFY(peer.stalled());
        QVERIFY2(peer.produced() < 24 * 1024 * 1024, qPrintable(QString::number(peer.produced())));

        // Events run again: the stalled transfer has to resume and finish, and the full comparison
        // below would show bytes lost or doubled around the pause.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->final, 60000);
        QCOMPARE(*outcome->final, DownloadStatus::Complete);
        QVERIFY(contents(target()).toStdString() == StreamPeer::text(size));
    }

    // Compressed bodies that break off or inflate like a bomb end the download as a failure.
    void undecodableBodiesFail_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("breaking off") << int(StreamPeer::Kind::BadGzip);
        QTest::newRow("bomb") << int(StreamPeer::Kind::GzipBomb);
    }
    void undecodableBodiesFail() {
        QFETCH(int, kind);
        QDir().mkpath(dir.path() + "/docs");
        write(target(), "old installer");
        // The product is 1,073,741,824, which still fits an int; twice as much would overflow
        // before the conversion to the parameter's type.
        StreamPeer peer(StreamPeer::Kind(kind), 1024 * 1024 * 1024, "application/octet-stream");
        FileDownloader downloader;
        const Outcome o = run(downloader, task(peer.origin() + "/velmor.exe"));
        QVERIFY(o.final);
        QCOMPARE(*o.final, DownloadStatus::Failed);
        QCOMPARE(contents(target()), QByteArray("old installer"));
    }

    void badFileNamesAreRefused() {
        FileDownloader downloader;
        // Separators of both kinds are refused, the backslash on every system. Comparing optionals
        // lets a timeout, which leaves final empty, fail without a dereference.
        for (const char* name : {"../velmor.exe", "a/b", "", "..", "c\\d"}) {
            services::DownloadTask t = task();
            t.filename = QString::fromLatin1(name);
            QCOMPARE(run(downloader, t).final, std::optional(DownloadStatus::NotQueued));
        }
        services::DownloadTask relative = task();
        relative.directory = QStringLiteral("docs");
        QCOMPARE(run(downloader, relative).final, std::optional(DownloadStatus::NotQueued));
        // One check covers the five names and the relative directory, as the log was last cleared
        // in init().
        QVERIFY(server.requests("/download/velmor.exe").empty());
    }

    // Tasks run one after another, in the order they were queued.
    void queuedTasksRunInTurn() {
        FileDownloader downloader;
        // Holds back the answer for a.exe, so that a b.exe running at the same time would log its
        // start before "a.exe:complete".
        server.setDelay("/download/velmor.exe", 150);
        QStringList log;
        std::optional<DownloadStatus> last;
        for (const char* name : {"a.exe", "b.exe"}) {
            services::DownloadTask t = task();
            t.filename = QString::fromLatin1(name);
            // Captured by value, because the callbacks run after this loop iteration has ended.
            const QString n = QString::fromLatin1(name);
            downloader.enqueue(
                t, {}, [&log, n](DownloadStatus s) { log << n + ":" + services::statusName(s); },
                [&last](DownloadStatus s) { last = s; });
        }
        QCOMPARE(downloader.pending(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(downloader.pending(), 0, 10000);
        // Both tasks report enqueued before the first one runs, so enqueue() returns before
        // Running is reported.
        QCOMPARE(log, (QStringList{"a.exe:enqueued", "b.exe:enqueued", "a.exe:running",
                                   "a.exe:complete", "b.exe:running", "b.exe:complete"}));
    }

    // A retry runs the task again after a failure.
    void retries() {
        FileDownloader downloader;
        // The last argument limits the failure to one reply: the first request gets 503, the
        // second gets the installer, which makes two requests in the log.
        server.setFailStatus("/download/velmor.exe", 503, 1);
        services::DownloadTask t = task();
        t.retries = 1;
        QCOMPARE(run(downloader, t).final, std::optional(DownloadStatus::Complete));
        QCOMPARE(server.requests("/download/velmor.exe").size(), size_t(2));
    }

    void awaitable() {
        FileDownloader downloader;
        std::optional<DownloadStatus> result;
        // The lambda captures nothing, since a coroutine does not keep its closure alive. Its
        // parameters live in the coroutine frame; the two pointers need their targets to outlive
        // the download.
        auto go = [](FileDownloader* d, services::DownloadTask t,
                     std::optional<DownloadStatus>* out) -> QCoro::Task<> {
            *out = co_await d->download(std::move(t));
        };
        go(&downloader, task(), &result);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(*result, DownloadStatus::Complete);
    }

    void windowsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList{"/silent", "/install"} << "/silent /install";
        QTest::newRow("blank") << QStringList{"C:\\Users\\A B\\velmor.exe"}
                               << "\"C:\\Users\\A B\\velmor.exe\"";
        // Without the quotes an empty argument would vanish from the line.
        QTest::newRow("empty") << QStringList{""} << "\"\"";
        QTest::newRow("quote") << QStringList{"say \"hi\""} << "\"say \\\"hi\\\"\"";
        // The closing backslash is doubled; a single one would turn the closing quote into a
        // literal quote.
        QTest::newRow("trailing backslash") << QStringList{"C:\\A B\\"} << "\"C:\\A B\\\\\"";
        // The argument a\"b becomes "a\\\"b": two backslashes stand for the one before the quote,
        // and a third escapes the quote itself.
        QTest::newRow("backslashes before a quote") << QStringList{"a\\\"b"} << "\"a\\\\\\\"b\"";
        QTest::newRow("shell characters stay text") << QStringList{"a&b|c"} << "a&b|c";
    }
    void windowsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QCOMPARE(services::process::windowsCommandLine(arguments), line);
    }

    // A program starts with exactly its arguments: nothing parses them.
    void startDetached() {
        const QString out = dir.path() + "/started.txt";
        const QString script = dir.path() + "/write.sh";
        // printf repeats its format, so each argument ends in "|" and split or joined arguments
        // would show. The output is written under a temporary name and then moved, so the wait
        // below never sees a half-written file.
        write(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"" +
                          out.toUtf8() + "\"\n");
        // A newly written file has no execute permission, and the start would fail.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(services::process::startDetached(script, {"/silent", "a b", "$(touch x);"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QCOMPARE(contents(out), QByteArray("/silent|a b|$(touch x);|"));
        // A program that cannot be started has to be reported to the caller, not lost in the
        // detached process.
        QVERIFY(!services::process::startDetached(dir.path() + "/missing", {}));
        QVERIFY(!services::process::startDetached(QString(), {}));
    }

    void codeSignature() {
        write(dir.path() + "/x.exe", "MZ");
#ifdef _WIN32
        QCOMPARE(services::codesign::verify(dir.path() + "/x.exe"),
                 services::codesign::Result::NotSigned);
#else
        // This system has no such check: nothing ever verifies, so nothing is started.
        QCOMPARE(services::codesign::verify(dir.path() + "/x.exe"),
                 services::codesign::Result::Unsupported);
#endif
        // Set and then unset within one process, so a publisher name cached at the first call
        // would fail the second comparison.
        qputenv("VELMOR_INSTALLER_PUBLISHER", "Someone Else");
        QCOMPARE(services::codesign::expectedPublisher(), QStringLiteral("Someone Else"));
        qunsetenv("VELMOR_INSTALLER_PUBLISHER");
        QCOMPARE(services::codesign::expectedPublisher(), QStringLiteral("Velmor"));
    }
};

QTEST_MAIN(DownloadServicesTest)
#include "test_download_services.moc"
