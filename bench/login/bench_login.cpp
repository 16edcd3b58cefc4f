// The login page's QR panel in the shipped `video`, against a bare QtWebEngine program, both on
// the local content service's stand-in QR page ("/connect/qrconnect"), started here on a free
// loopback port. Under an X server:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_login [runs=5]
//
// Each run starts `video` with an empty home (login_probe, LD_PRELOAD, walks it and reports):
//  - the home's first frame after the start, and whether the browser engine is mapped at the
//    user centre (it must not be: the home cold start stays as it was);
//  - from Enter on the user centre's login button to the first paint that shows the QR page,
//    less the 2 s the page waits before it loads the address; and of it, Enter to the browser
//    view's making (the engine module loaded, its profile and page made: all on the UI thread,
//    before the wait), and the service's receipt of the page's request to the paint;
//  - the PSS of the process tree (smaps_rollup of `video` and of every process below it: the
//    browser's renderer and zygotes) at the user centre before Enter, 2 s after the QR page
//    painted, and 3 s (VELMOR_BENCH_AFTER_MS) after Back closed "/login"; and the resident memory
//    and threads of `video` itself at the same three moments, with what the last run kept
//    after the page by mapping and by thread name.
// And before it, bare_browser: from just before its start to the QR page painted (its start-up,
// the engine's libraries and its first page, everything the login page adds but the window), of
// it the receipt of the request to the paint, and its tree's PSS 2 s after.
// The machine's load average is printed with each run: other work on the machine moves the
// figures.

#include "service/content_service.h"

#include "launch.h"

#include <signal.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using bench::median;
using bench::monotonicNs;
using bench::reportLine;

constexpr qint64 kTimeoutNs = 120'000'000'000LL;
constexpr double kLoadDelayMs = 2000;
constexpr const char* kQrPath = "/connect/qrconnect";

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// The pid and every process below it.
std::vector<qint64> processTree(qint64 root) {
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid ...": the name may hold spaces, so read after its last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.emplace(fields[1].toLongLong(), pid);
    }
    std::vector<qint64> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it) tree.push_back(it->second);
    }
    return tree;
}

struct Memory {
    double pssMiB = 0;
    int processes = 0;
    double rssMiB = 0;  // of `video` itself
    int threads = 0;    // of `video` itself
};

Memory treePss(qint64 root) {
    Memory m;
    for (qint64 pid : processTree(root)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly)) continue;
        ++m.processes;
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                m.pssMiB += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(root));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                m.rssMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (line.startsWith("Threads:")) m.threads = line.mid(8).trimmed().toInt();
        }
    }
    return m;
}

// The resident memory of one process by what it maps (a file, "[heap]", or "anonymous"), largest
// first: where the QR page's memory stays after the page has gone.
std::vector<std::pair<double, QByteArray>> residentByMapping(qint64 pid) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    std::map<QByteArray, double> kib;
    if (smaps.open(QIODevice::ReadOnly)) {
        QByteArray name;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.isEmpty() || fields[0].isEmpty()) continue;
            if (!fields[0].endsWith(':')) {
                name = fields.size() > 5 ? fields[5] : QByteArray("anonymous");
                const int slash = name.lastIndexOf('/');
                if (slash >= 0) name = name.mid(slash + 1);
            } else if (fields[0] == "Rss:" && fields.size() > 1) {
                kib[name] += fields[1].toDouble();
            }
        }
    }
    std::vector<std::pair<double, QByteArray>> out;
    for (const auto& [name, size] : kib) out.emplace_back(size / 1024.0, name);
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

// The threads of one process, by name.
std::map<QByteArray, int> threadNames(qint64 pid) {
    std::map<QByteArray, int> names;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly)) ++names[comm.readAll().trimmed()];
    }
    return names;
}

// How long after leaving "/login" the memory is measured: 3 s unless VELMOR_BENCH_AFTER_MS says
// (Chromium lets its idle pool threads go after 30 s).
int afterMs() {
    const int ms = qEnvironmentVariableIntValue("VELMOR_BENCH_AFTER_MS");
    return ms > 0 ? ms : 3000;
}

void killTree(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const std::vector<qint64> tree = processTree(process.processId());
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) ::kill(pid_t(*it), SIGKILL);
    process.waitForFinished(10000);
}

// Waits for the report's line `key`; nullopt when the process ended, the walk went wrong or the
// time ran out.
std::optional<QList<QByteArray>> awaitLine(QProcess& process, const QString& report,
                                           const QByteArray& key, qint64 deadline,
                                           const std::function<void()>& meanwhile = {}) {
    for (;;) {
        if (meanwhile) meanwhile();
        if (auto line = reportLine(report, key)) return line;
        if (auto error = reportLine(report, "error")) {
            std::fprintf(stderr, "walk failed: %s\n", error->join(' ').constData());
            return std::nullopt;
        }
        if (process.state() == QProcess::NotRunning || monotonicNs() > deadline) {
            std::fprintf(stderr, "no \"%s\" in time\n", key.constData());
            return std::nullopt;
        }
        process.waitForFinished(5);
    }
}

void rest(QProcess& process, int ms) {
    const qint64 until = monotonicNs() + qint64(ms) * 1'000'000;
    while (monotonicNs() < until && process.state() != QProcess::NotRunning)
        process.waitForFinished(10);
}

void touch(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

QProcessEnvironment coldEnvironment(const QTemporaryDir& home, const QString& report) {
    QProcessEnvironment env = bench::coldEnvironment(home);
    env.insert(QStringLiteral("VELMOR_BENCH_REPORT"), report);
    return env;
}

double msBetween(qint64 from, qint64 to) {
    return double(to - from) / 1e6;
}

// The time the service first saw a request for the QR page after `seen` of them, in the wait
// loops' 5 ms steps.
struct RequestClock {
    const service::ContentService& svc;
    size_t seen;
    qint64 at = 0;
    explicit RequestClock(const service::ContentService& s)
        : svc(s), seen(s.requests(kQrPath).size()) {}
    void look() {
        if (!at && svc.requests(kQrPath).size() > seen) at = monotonicNs();
    }
};

struct BareRun {
    double paintedMs = 0;
    double readyMs = 0;
    double loadMs = 0;  // the page's request at the service to the QR page painted
    Memory memory;
};

std::optional<BareRun> bareRun(const QString& program, const QString& address,
                               const service::ContentService& svc) {
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));
    QProcess process;
    process.setArguments({address});
    const std::optional<qint64> start =
        bench::startProgram(process, program, coldEnvironment(home, report));
    if (!start) return std::nullopt;
    const qint64 started = *start;
    const qint64 deadline = started + kTimeoutNs;
    BareRun run;
    RequestClock request(svc);
    const auto look = [&] { request.look(); };
    const auto ready = awaitLine(process, report, "app_ready", deadline, look);
    const auto painted =
        ready ? awaitLine(process, report, "qr_painted", deadline, look) : std::nullopt;
    if (painted && request.at) {
        run.readyMs = msBetween(started, ready->at(0).toLongLong());
        run.loadMs = msBetween(request.at, painted->at(0).toLongLong());
        run.paintedMs = msBetween(started, painted->at(0).toLongLong());
        rest(process, 2000);
        run.memory = treePss(process.processId());
    }
    killTree(process);
    if (!painted || !request.at) return std::nullopt;
    return run;
}

struct AppRun {
    double homeFrameMs = 0;
    bool engineAtUserCentre = true;
    double qrMs = 0;      // Enter to the QR page painted, less the page's wait
    double engineMs = 0;  // Enter to the view made: the engine loaded, the page and view made
    double loadMs = 0;    // the page's request at the service to the QR page painted
    Memory before, during, after;
    int viewsAfter = -1;
    std::vector<std::pair<double, QByteArray>> mappingsBefore, mappingsAfter;
    std::map<QByteArray, int> threadsBefore, threadsAfter;
};

std::optional<AppRun> appRun(const QString& video, const QString& probe,
                             const service::ContentService& svc) {
    QTemporaryDir home;
    const QString report = home.filePath(QStringLiteral("report"));
    const QString origin = QString::fromStdString(svc.origin());
    QProcessEnvironment env = coldEnvironment(home, report);
    env.insert(QStringLiteral("VELMOR_API_BASE"), origin);
    env.insert(QStringLiteral("VELMOR_WECHAT_QRCONNECT"),
               origin + QStringLiteral("/connect/qrconnect"));
    env.insert(QStringLiteral("LD_PRELOAD"), probe);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmor.navigation.debug=true"));
    QProcess process;
    const std::optional<qint64> start = bench::startProgram(process, video, env);
    if (!start) return std::nullopt;
    const qint64 started = *start;
    const qint64 deadline = started + kTimeoutNs;

    AppRun run;
    bool ok = false;
    [&] {
        const auto home = awaitLine(process, report, "home_frame", deadline);
        if (!home) return;
        run.homeFrameMs = msBetween(started, home->at(0).toLongLong());
        const auto centre = awaitLine(process, report, "user_center", deadline);
        if (!centre) return;
        run.engineAtUserCentre = centre->value(1) == "1";
        run.before = treePss(process.processId());
        run.mappingsBefore = residentByMapping(process.processId());
        run.threadsBefore = threadNames(process.processId());
        touch(report + QStringLiteral(".go"));
        RequestClock request(svc);
        const auto look = [&] { request.look(); };
        const auto enter = awaitLine(process, report, "enter", deadline, look);
        const auto painted =
            enter ? awaitLine(process, report, "qr_painted", deadline, look) : std::nullopt;
        if (!painted) return;
        const auto made = reportLine(report, "view_made");
        if (!made || !request.at) {
            std::fprintf(stderr, "no %s\n", !made ? "view_made in the report" : "QR page request");
            return;
        }
        run.qrMs = msBetween(enter->at(0).toLongLong(), painted->at(0).toLongLong()) - kLoadDelayMs;
        run.engineMs = msBetween(enter->at(0).toLongLong(), made->at(0).toLongLong());
        run.loadMs = msBetween(request.at, painted->at(0).toLongLong());
        rest(process, 2000);
        run.during = treePss(process.processId());
        touch(report + QStringLiteral(".back"));
        const auto closed = awaitLine(process, report, "login_closed", deadline);
        if (!closed) return;
        run.viewsAfter = closed->value(1).toInt();
        rest(process, afterMs());
        run.after = treePss(process.processId());
        run.mappingsAfter = residentByMapping(process.processId());
        run.threadsAfter = threadNames(process.processId());
        ok = true;
    }();
    killTree(process);
    if (!ok) {
        QFile lines(report);
        lines.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "the probe's report:\n%s\n", lines.readAll().constData());
        return std::nullopt;
    }
    return run;
}

void summary(const char* label, std::vector<double> v, const char* unit) {
    bench::summary(label, std::move(v), unit, 44);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_login needs an X display (xvfb-run)\n");
        return 2;
    }
    service::ContentService svc;
    if (svc.start() < 0) return 1;
    const QString address = QString::fromStdString(svc.origin()) +
                            QStringLiteral(
                                "/connect/qrconnect?appid=x&response_type=code&scope=snsapi_login"
                                "&state=0123456789abcdefghijklmnopqr&redirect_uri=") +
                            QString::fromStdString(svc.origin()) +
                            QStringLiteral("/api.php/app_tv_v1/WechatWebLogin/loginWeb");

    std::vector<double> home, qr, engine, load, bare, bareReady, bareLoad, ratio, before, during,
        after, barePss, rssBefore, rssDuring, rssAfter, threadsBefore, threadsAfter;
    int engineEarly = 0, viewsLeft = 0;
    for (int i = 0; i < runs; ++i) {
        const double loadAvg = loadAverage();
        const std::optional<BareRun> b =
            bareRun(QStringLiteral(VELMOR_BENCH_BARE_BROWSER), address, svc);
        if (!b) {
            std::fprintf(stderr, "bare browser run failed\n");
            return 1;
        }
        const std::optional<AppRun> a = appRun(QStringLiteral(VELMOR_BENCH_VIDEO),
                                               QStringLiteral(VELMOR_BENCH_LOGIN_PROBE), svc);
        if (!a) {
            std::fprintf(stderr, "video run failed\n");
            return 1;
        }
        std::printf(
            "run %d (load average %.1f): home frame %.0f ms; Enter to QR page %.0f ms less 2 s "
            "(engine and view %.0f, request to paint %.0f), bare %.0f ms (app object %.0f, "
            "request to paint %.0f); PSS before %.1f MiB (%d proc), during %.1f (%d), after %.1f "
            "(%d), bare "
            "%.1f (%d); video's RSS before %.1f MiB (%d threads), during %.1f (%d), after %.1f "
            "(%d)%s\n",
            i + 1, loadAvg, a->homeFrameMs, a->qrMs, a->engineMs, a->loadMs, b->paintedMs,
            b->readyMs, b->loadMs, a->before.pssMiB, a->before.processes, a->during.pssMiB,
            a->during.processes, a->after.pssMiB, a->after.processes, b->memory.pssMiB,
            b->memory.processes, a->before.rssMiB, a->before.threads, a->during.rssMiB,
            a->during.threads, a->after.rssMiB, a->after.threads,
            a->engineAtUserCentre ? "; browser engine mapped before /login" : "");
        home.push_back(a->homeFrameMs);
        qr.push_back(a->qrMs);
        engine.push_back(a->engineMs);
        load.push_back(a->loadMs);
        bareLoad.push_back(b->loadMs);
        bare.push_back(b->paintedMs);
        bareReady.push_back(b->readyMs);
        ratio.push_back(a->qrMs / b->paintedMs);
        before.push_back(a->before.pssMiB);
        during.push_back(a->during.pssMiB);
        after.push_back(a->after.pssMiB);
        barePss.push_back(b->memory.pssMiB);
        rssBefore.push_back(a->before.rssMiB);
        rssDuring.push_back(a->during.rssMiB);
        rssAfter.push_back(a->after.rssMiB);
        threadsBefore.push_back(a->before.threads);
        threadsAfter.push_back(a->after.threads);
        engineEarly += a->engineAtUserCentre ? 1 : 0;
        if (i + 1 == runs) {
            // What the page left resident, by mapping, in the last run.
            std::map<QByteArray, double> before;
            for (const auto& [mib, name] : a->mappingsBefore) before[name] = mib;
            std::vector<std::pair<double, QByteArray>> grown;
            for (const auto& [mib, name] : a->mappingsAfter)
                grown.emplace_back(mib - before[name], name);
            std::sort(grown.begin(), grown.end(), std::greater<>());
            std::printf("video's resident memory after /login, over before, by mapping:\n");
            for (size_t k = 0; k < grown.size() && k < 12; ++k)
                std::printf("  %8.1f MiB  %s\n", grown[k].first, grown[k].second.constData());
            std::printf("video's threads after /login that were not there before:\n ");
            for (const auto& [name, n] : a->threadsAfter) {
                const int added =
                    n - (a->threadsBefore.count(name) ? a->threadsBefore.at(name) : 0);
                if (added > 0) std::printf(" %s x%d", name.constData(), added);
            }
            std::printf("\n");
        }
        viewsLeft += a->viewsAfter;
    }
    std::printf("\n%d runs\n", runs);
    summary("start to home's first frame", home, "ms ");
    summary("Enter on login to QR page painted, less 2 s", qr, "ms ");
    summary("  of which Enter to the view made", engine, "ms ");
    summary("  of which the page's request to painted", load, "ms ");
    summary("bare: start to QR page painted", bare, "ms ");
    summary("  of which start to its application object", bareReady, "ms ");
    summary("  of which the page's request to painted", bareLoad, "ms ");
    summary("QR page: login page / bare (per run)", ratio, "   ");
    summary("tree PSS at the user centre, before", before, "MiB");
    summary("tree PSS with the QR page shown", during, "MiB");
    summary("tree PSS after leaving /login", after, "MiB");
    summary("bare tree PSS with the QR page shown", barePss, "MiB");
    summary("video's RSS at the user centre, before", rssBefore, "MiB");
    summary("video's RSS with the QR page shown", rssDuring, "MiB");
    summary("video's RSS after leaving /login", rssAfter, "MiB");
    summary("video's threads before", threadsBefore, "   ");
    summary("video's threads after leaving /login", threadsAfter, "   ");
    std::printf("%-44s %.1f MiB\n", "RSS kept after the page (median after - before)",
                median(rssAfter) - median(rssBefore));
    std::printf("%-44s %.1f MiB (bare %.1f MiB)\n", "added by the QR page (median during - before)",
                median(during) - median(before), median(barePss));
    std::printf(
        "browser engine mapped before /login in %d of %d runs; browser views left after "
        "/login: %d\n",
        engineEarly, runs, viewsLeft);
    return 0;
}
