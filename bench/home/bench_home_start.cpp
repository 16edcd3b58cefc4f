// Cold starts of the shipped `video` against the local content service, started here on a free
// loopback port, on a real X display (run it under scripts/with-display xvfb: software OpenGL, as
// on a machine without a GPU), measured where a viewer sees them:
//  - from just before the process is started to the home page's first paint on screen (a
//    visible widget of the exposed window), with the CPU time spent by then;
//  - to the first paint on screen that shows every poster visible in the 1280 x 720 window,
//    loaded (the page keeps its loading placeholder for 1 s after the feed's reply, as the home
//    controller does, so about 1 s of this figure is that hold);
//  - the peak resident memory (VmHWM) at the first frame, at the posters, and once the
//    recommended tab's feed has been paged through its three pages (pages 2 and 3 asked for by
//    Down presses) and their rows had 3 s to show.
// Each run starts with an empty home, cache and settings folder, so every feed and poster is
// fetched and decoded anew; the system's file cache stays warm, as on a second start of a day.
// The display server stays up and ready between the runs, as a desktop's does (see main).
// start_probe (LD_PRELOAD) reports the milestones from inside the process; see there.
//
// The yardsticks, run interleaved with `video` so that all share the machine's state of the
// moment: before each run of `video`, bench_bare_window (a Qt Widgets program that opens a
// 1280 x 720 window and quits at its first paint on screen), then the same window drawing one
// line of text (what Qt's fonts cost before any frame with words); after it, bench_bare_posters,
// which fetches the posters that `video` showed (same files, from a service of its own), decodes
// them off the UI thread and quits at the paint that shows them all. The summary gives the ratios
// of the medians. A ratio near 1 means that the program adds little to what Qt itself costs.
//
// bench_home_start [runs=5]; VELMOR_BENCH_VIDEO names another `video` to measure.

#include "service/content_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "launch.h"

#include <X11/Xlib.h>

namespace {

using bench::coldEnvironment;
using bench::median;
using bench::monotonicNs;
using bench::reportLine;

constexpr int kTimeoutMs = 60'000;
constexpr const char* kHomeFeed = "/app_tv_v1/home/Home";

struct Run {
    double firstFrameMs = 0;
    double firstFrameCpuMs = 0;
    double firstFrameMiB = 0;
    double postersMs = 0;
    double postersMiB = 0;
    int posters = 0;
    double peakMiB = 0;
    QStringList posterLines;  // "<address> <width>"
};

// The posters' lines of the probe's report.
QStringList posterLines(const QString& path) {
    QStringList out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("poster ")) out << QString::fromUtf8(line.mid(7).trimmed());
    return out;
}

double peakResidentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

bool askedForPage(const service::ContentService& svc, int page) {
    for (const auto& r : svc.requests(kHomeFeed))
        if (r.queryValue("page") == std::to_string(page)) return true;
    return false;
}

template <class Done>
bool waitFor(QProcess& process, qint64 deadline, Done done) {
    while (!done()) {
        // A program that quits by itself may have written its last line just before.
        if (process.state() == QProcess::NotRunning || monotonicNs() > deadline) return done();
        process.waitForFinished(5);
    }
    return true;
}

// A yardstick's run: started as `video` is, ended by itself once it has written key.
std::optional<Run> bareRun(const QString& program, const QByteArray& key,
                           const QStringList& posters = {}, const QString& text = {}) {
    service::ContentService svc;
    if (!posters.isEmpty() && svc.start() < 0) return std::nullopt;
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));
    QProcessEnvironment env = coldEnvironment(home);
    if (!posters.isEmpty()) {
        // The same files, from this run's own service.
        QStringList lines;
        for (const QString& line : posters) {
            QUrl url(line.section(u' ', 0, 0));
            const QUrl origin(QString::fromStdString(svc.origin()));
            url.setHost(origin.host());
            url.setPort(origin.port());
            lines << url.toString() + u' ' + line.section(u' ', 1, 1);
        }
        QFile list(home.filePath(QStringLiteral("posters")));
        if (!list.open(QIODevice::WriteOnly)) return std::nullopt;
        list.write(lines.join(u'\n').toUtf8());
        list.close();
        env.insert(QStringLiteral("VELMOR_BENCH_POSTERS"), list.fileName());
    }
    env.insert(QStringLiteral("VELMOR_BENCH_REPORT"), report);
    if (!text.isEmpty()) env.insert(QStringLiteral("VELMOR_BENCH_BARE_TEXT"), text);
    QProcess process;
    const std::optional<qint64> start = bench::startProgram(process, program, env);
    if (!start) return std::nullopt;
    const qint64 started = *start;
    const qint64 deadline = started + qint64(kTimeoutMs) * 1'000'000;
    std::optional<QList<QByteArray>> frame, shown;
    // Waited for here, not by the program's exit: the service answers on this thread.
    const bool done = waitFor(process, deadline, [&] {
        frame = reportLine(report, "first_frame");
        shown = reportLine(report, key);
        return frame && shown;
    });
    if (!done) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "%s run failed: no %s\n", qPrintable(program), key.constData());
        return std::nullopt;
    }
    process.waitForFinished(kTimeoutMs);
    Run run;
    run.firstFrameMs = double(frame->at(0).toLongLong() - started) / 1e6;
    run.firstFrameMiB = frame->value(1).toDouble() / 1024.0;
    run.firstFrameCpuMs = frame->value(2).toDouble() / 1e6;
    if (key == "posters") {
        run.postersMs = double(shown->at(0).toLongLong() - started) / 1e6;
        run.posters = shown->value(1).toInt();
        run.postersMiB = shown->value(2).toDouble() / 1024.0;
    }
    return run;
}

std::optional<Run> coldStart(const QString& video, const QString& probe) {
    service::ContentService svc;
    if (svc.start() < 0) return std::nullopt;
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));

    QProcessEnvironment env = coldEnvironment(home);
    env.insert(QStringLiteral("VELMOR_API_BASE"), QString::fromStdString(svc.origin()));
    env.insert(QStringLiteral("LD_PRELOAD"), probe);
    env.insert(QStringLiteral("VELMOR_BENCH_REPORT"), report);

    QProcess process;
    const std::optional<qint64> start = bench::startProgram(process, video, env);
    if (!start) return std::nullopt;
    const qint64 started = *start;
    const qint64 deadline = started + qint64(kTimeoutMs) * 1'000'000;

    Run run;
    std::optional<QList<QByteArray>> frame, posters;
    const bool shown = waitFor(process, deadline, [&] {
        frame = reportLine(report, "first_frame");
        posters = reportLine(report, "posters");
        return frame && posters;
    });
    // Paging: the probe presses Down from here on; page 3 is the recommended feed's last.
    const bool paged = shown && waitFor(process, deadline, [&] { return askedForPage(svc, 3); });
    if (paged) {
        const qint64 settle = monotonicNs() + 3'000'000'000LL;
        waitFor(process, deadline, [&] { return monotonicNs() > settle; });
        run.peakMiB = peakResidentMiB(process.processId());
    }
    process.kill();
    process.waitForFinished();
    if (!shown || !paged) {
        std::fprintf(stderr, "run failed: %s\n",
                     !frame     ? "no first frame"
                     : !posters ? "posters never all shown"
                                : "page 3 never asked for");
        return std::nullopt;
    }
    run.firstFrameMs = double(frame->at(0).toLongLong() - started) / 1e6;
    run.firstFrameMiB = frame->value(1).toDouble() / 1024.0;
    run.firstFrameCpuMs = frame->value(2).toDouble() / 1e6;
    run.postersMs = double(posters->at(0).toLongLong() - started) / 1e6;
    run.posters = posters->value(1).toInt();
    run.postersMiB = posters->value(2).toDouble() / 1024.0;
    run.posterLines = posterLines(report);
    return run;
}

void summary(const char* label, std::vector<double> values, const char* unit) {
    bench::summary(label, std::move(values), unit, 34);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_home_start measures on X: run it under scripts/with-display xvfb\n");
        return 2;
    }
    // A desktop's display server always has clients (the window manager, a panel), so a start
    // finds it ready. Xvfb without a client resets itself each time the last one leaves, and the
    // next program's connection waits for the reset, 50 to 90 ms that no viewer sees and that vary
    // from run to run: this client stays connected for the whole run, as a desktop's would.
    Display* const desktopClient = XOpenDisplay(nullptr);
    if (!desktopClient) {
        std::fprintf(stderr, "bench_home_start: cannot connect to the display\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Another build of the program (an older one, to compare) may be named in the environment.
    const QString video =
        qEnvironmentVariable("VELMOR_BENCH_VIDEO", QStringLiteral(VELMOR_BENCH_VIDEO));
    const QString probe = QStringLiteral(VELMOR_BENCH_PROBE);
    const QString bare = QStringLiteral(VELMOR_BENCH_BARE);
    const QString barePosters = QStringLiteral(VELMOR_BENCH_BARE_POSTERS);

    std::vector<double> frame, frameCpu, frameMiB, posters, postersMiB, peak;
    std::vector<double> bareFrame, bareCpu, bareMiB, barePostersMs, barePostersMiB;
    std::vector<double> textFrame, textCpu;
    int posterCount = 0;
    QStringList lastPosters;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> b = bareRun(bare, "first_frame");
        if (!b) return 1;
        bareFrame.push_back(b->firstFrameMs);
        bareCpu.push_back(b->firstFrameCpuMs);
        bareMiB.push_back(b->firstFrameMiB);
        const std::optional<Run> t = bareRun(bare, "first_frame", {}, QStringLiteral("Velmor"));
        if (!t) return 1;
        textFrame.push_back(t->firstFrameMs);
        textCpu.push_back(t->firstFrameCpuMs);
        const std::optional<Run> run = coldStart(video, probe);
        if (!run) return 1;
        frame.push_back(run->firstFrameMs);
        frameCpu.push_back(run->firstFrameCpuMs);
        frameMiB.push_back(run->firstFrameMiB);
        posters.push_back(run->postersMs);
        postersMiB.push_back(run->postersMiB);
        peak.push_back(run->peakMiB);
        posterCount = run->posters;
        lastPosters = run->posterLines;
        const std::optional<Run> bp = bareRun(barePosters, "posters", run->posterLines);
        if (!bp) return 1;
        barePostersMs.push_back(bp->postersMs);
        barePostersMiB.push_back(bp->postersMiB);
        std::printf(
            "run %d: bare window %.1f ms (cpu %.1f, %.1f MiB), with text %.1f ms "
            "(cpu %.1f); video first frame %.1f ms (cpu %.1f, %.1f MiB), %d posters "
            "%.1f ms (%.1f MiB), after 3 pages %.1f MiB; bare posters %.1f ms (%.1f MiB)\n",
            i + 1, b->firstFrameMs, b->firstFrameCpuMs, b->firstFrameMiB, t->firstFrameMs,
            t->firstFrameCpuMs, run->firstFrameMs, run->firstFrameCpuMs, run->firstFrameMiB,
            run->posters, run->postersMs, run->postersMiB, run->peakMiB, bp->postersMs,
            bp->postersMiB);
        std::fflush(stdout);
    }
    std::printf("\n%d cold starts on X, %d posters visible:\n", runs, posterCount);
    for (const QString& line : lastPosters) std::printf("  %s\n", qPrintable(line));
    summary("start to first frame of home", frame, "ms ");
    summary("  CPU time by then", frameCpu, "ms ");
    summary("bare window start to first paint", bareFrame, "ms ");
    summary("  CPU time by then", bareCpu, "ms ");
    summary("bare window with a line of text", textFrame, "ms ");
    summary("  CPU time by then", textCpu, "ms ");
    summary("start to all visible posters", posters, "ms ");
    summary("bare posters start to all shown", barePostersMs, "ms ");
    summary("peak RSS at first frame", frameMiB, "MiB");
    summary("peak RSS at posters", postersMiB, "MiB");
    summary("peak RSS after 3 feed pages", peak, "MiB");
    summary("bare window peak RSS", bareMiB, "MiB");
    summary("bare posters peak RSS", barePostersMiB, "MiB");
    auto ratio = [](const char* label, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf("%-34s %.2f\n", label, median(a) / median(b));
    };
    ratio("first frame of home / bare window", frame, bareFrame);
    ratio("  CPU time, home / bare window", frameCpu, bareCpu);
    // What Qt's fonts alone add to the empty window: the floor of any first frame with words.
    ratio("bare window with text / bare", textFrame, bareFrame);
    ratio("  CPU time, with text / bare", textCpu, bareCpu);
    std::printf("%-34s %.0f ms (1 s hold + 2 x bare posters)\n", "posters aim",
                1000 + 2 * median(barePostersMs));
    XCloseDisplay(desktopClient);
    return 0;
}
