// Cold starts of the shipped `video` against the local content service, started here on a free
// loopback port:
//  - from just before the process is started to the home page's first frame, and to the first
//    frame that shows every poster visible in the 1280 x 720 window, loaded (the page keeps its
//    loading placeholder for 1 s after the feed's reply, as the home controller does, so about
//    1 s of this figure is that wait);
//  - the peak resident memory (VmHWM) once the recommended tab's feed has been paged through its
//    three pages (pages 2 and 3 asked for by Down presses) and their rows had 3 s to show.
// Each run starts with an empty home, cache and settings folder, so every feed and poster is
// fetched and decoded anew; the system's file cache stays warm, as on a second start of a day.
// start_probe (LD_PRELOAD) reports the milestones from inside the process; see there.
//
// The yardstick: before each run of `video`, bench_bare_window (a Qt Widgets program that opens
// a 1280 x 720 window and quits at its first paint) is started the same way, so both share the
// machine's state of the moment; the summary gives the ratio of the medians of their starts to
// the first frame. A ratio near 1 means that the program adds little to what Qt itself costs.
//
// bench_home_start [runs=5], with QT_QPA_PLATFORM as the program should use it (default
// offscreen).

#include "service/content_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kTimeoutMs = 60'000;
constexpr const char* kHomeFeed = "/app_tv_v1/home/Home";

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Run {
    double firstFrameMs = 0;
    double postersMs = 0;
    int posters = 0;
    double peakMiB = 0;
};

// The value after `key` in the probe's report, once written.
std::optional<QList<QByteArray>> reportLine(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() >= 2 && parts[0] == key) return parts.mid(1);
    }
    return std::nullopt;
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
        if (process.state() == QProcess::NotRunning || monotonicNs() > deadline) return false;
        process.waitForFinished(5);
    }
    return true;
}

// The environment of a cold start: an empty home, cache and settings folder under home.
QProcessEnvironment coldEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("VELMOR_BENCH_REPORT"), home.filePath(QStringLiteral("report")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The bare window's start to its first paint, in ms.
std::optional<double> bareStart(const QString& bare) {
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));
    QProcess process;
    process.setProcessEnvironment(coldEnvironment(home));
    process.setProgram(bare);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 started = monotonicNs();
    process.start();
    if (!process.waitForStarted() || !process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "bare window run failed: it did not start or did not quit\n");
        return std::nullopt;
    }
    const std::optional<QList<QByteArray>> frame = reportLine(report, "first_frame");
    if (!frame) {
        std::fprintf(stderr, "bare window run failed: no first paint\n");
        return std::nullopt;
    }
    return double(frame->at(0).toLongLong() - started) / 1e6;
}

std::optional<Run> coldStart(const QString& video, const QString& probe) {
    service::ContentService svc;
    if (svc.start() < 0) return std::nullopt;
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));

    QProcessEnvironment env = coldEnvironment(home);
    env.insert(QStringLiteral("VELMOR_API_BASE"), QString::fromStdString(svc.origin()));
    env.insert(QStringLiteral("LD_PRELOAD"), probe);

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(video);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 started = monotonicNs();
    const qint64 deadline = started + qint64(kTimeoutMs) * 1'000'000;
    process.start();
    if (!process.waitForStarted()) return std::nullopt;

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
    run.postersMs = double(posters->at(0).toLongLong() - started) / 1e6;
    run.posters = posters->value(1).toInt();
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void summary(const char* label, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %8.1f %s   min %8.1f   max %8.1f\n", label, median(values), unit,
                values.front(), values.back());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString video = QStringLiteral(VELMOR_BENCH_VIDEO);
    const QString probe = QStringLiteral(VELMOR_BENCH_PROBE);
    const QString bare = QStringLiteral(VELMOR_BENCH_BARE);

    std::vector<double> firstFrame, posters, peak, bareFrame;
    int posterCount = 0;
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> bareMs = bareStart(bare);
        if (!bareMs) return 1;
        bareFrame.push_back(*bareMs);
        std::printf("run %d: bare window first paint %.1f ms\n", i + 1, *bareMs);
        const std::optional<Run> run = coldStart(video, probe);
        if (!run) return 1;
        firstFrame.push_back(run->firstFrameMs);
        posters.push_back(run->postersMs);
        peak.push_back(run->peakMiB);
        posterCount = run->posters;
        std::printf(
            "run %d: first frame %.1f ms, %d posters %.1f ms, peak after 3 pages %.1f MiB\n", i + 1,
            run->firstFrameMs, run->posters, run->postersMs, run->peakMiB);
    }
    std::printf("\n%d cold starts, %d posters visible\n", runs, posterCount);
    summary("start to first frame of home", firstFrame, "ms ");
    summary("start to all visible posters", posters, "ms ");
    summary("peak RSS after 3 feed pages", peak, "MiB");
    summary("bare window start to first paint", bareFrame, "ms ");
    std::printf("%-34s %.2f\n", "first frame of home / bare window",
                median(firstFrame) / median(bareFrame));
    return 0;
}
