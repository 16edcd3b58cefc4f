// Arrow key → frame painted in the shipped `video` on a real X display, against the local content
// service started here on a free loopback port: from the key event to the end of the next repaint
// of the window (the frame handed to the X server), median, p99 and max over many moves, for
//   category  the category page's grid of results, after several pages, Down and Up;
//   list      the hot list's grid, Down and Up;
//   home      the home page's rows, Down and Up.
// key_probe (LD_PRELOAD) walks the program and measures from inside; see there. Per scenario it
// also gives the widgets painted in that first frame, and each move's whole paint time (every
// repaint until the move has settled: the focus look's scale animation and the reveal scroll).
//
// The yardstick, in the same run: bench_keyframe_bare_grid, a bare Qt Widgets window of plain
// cells measured the same way, which is what the toolkit and the display cost for one move.
//
// Run on an X server: scripts/with-display xvfb bench/bench_keyframe [moves per scenario = 80];
// VELMOR_BENCH_VIDEO names another `video` to measure.

#include "service/content_service.h"

#include "launch.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::quantile;

struct Figures {
    std::vector<double> frameMs, paints, paintMs;
    int missed = 0;  // moves that painted nothing
};

qint64 monotonicMs() {
    return bench::monotonicNs() / 1'000'000;
}

// Runs program until its report says "done" (true) or "error ..." / it ends / 10 minutes pass.
bool run(const QString& program, QProcessEnvironment env, const QString& report,
         QMap<QString, Figures>& out) {
    QProcess process;
    if (!bench::startProgram(process, program, env)) return false;
    const qint64 deadline = monotonicMs() + 600'000;
    QByteArray text;
    while (monotonicMs() < deadline) {
        process.waitForFinished(100);
        QFile file(report);
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
        if (text.contains("done\n") || text.contains("error ") ||
            process.state() == QProcess::NotRunning)
            break;
    }
    process.kill();
    process.waitForFinished();
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.value(0) == "error") {
            std::fprintf(stderr, "%s: walk failed at: %s\n", qPrintable(program),
                         line.mid(6).constData());
            return false;
        }
        if (f.size() < 6 || f[0] != "move") continue;
        Figures& fig = out[QString::fromLatin1(f[1])];
        const double frame = f[2].toDouble();
        if (frame < 0) {
            ++fig.missed;
            continue;
        }
        fig.frameMs.push_back(frame);
        fig.paints.push_back(f[3].toDouble());
        fig.paintMs.push_back(f[4].toDouble());
    }
    if (!text.contains("done\n")) {
        std::fprintf(stderr, "%s: no end of the walk\n", qPrintable(program));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 80;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_keyframe needs an X display (scripts/with-display xvfb)\n");
        return 1;
    }
    QTemporaryDir home;
    QProcessEnvironment env = bench::coldEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMOR_KEYFRAME_MOVES"), QString::number(moves));

    QMap<QString, Figures> figures;
    QProcessEnvironment bareEnv = env;
    const QString bareReport = home.filePath(QStringLiteral("bare-report"));
    bareEnv.insert(QStringLiteral("VELMOR_BENCH_REPORT"), bareReport);
    if (!run(QStringLiteral(VELMOR_BENCH_BARE_GRID), bareEnv, bareReport, figures)) return 1;

    service::ContentService svc;
    if (svc.start() < 0) return 1;
    const QString report = home.filePath(QStringLiteral("report"));
    env.insert(QStringLiteral("VELMOR_BENCH_REPORT"), report);
    env.insert(QStringLiteral("VELMOR_API_BASE"), QString::fromStdString(svc.origin()));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMOR_BENCH_KEY_PROBE));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmor.navigation.debug=true"));
    // Another build of the program (an older one, to compare) may be named in the environment.
    const QString video =
        qEnvironmentVariable("VELMOR_BENCH_VIDEO", QStringLiteral(VELMOR_BENCH_VIDEO));
    if (!run(video, env, report, figures)) return 1;

    std::printf("%-10s %6s %10s %10s %10s %12s %14s\n", "scenario", "moves", "median ms", "p99 ms",
                "max ms", "paints/frame", "paint ms/move");
    const double bare = quantile(figures[QStringLiteral("bare")].frameMs, 0.5);
    for (const char* name : {"category", "list", "home", "bare"}) {
        const Figures& f = figures[QString::fromLatin1(name)];
        std::printf("%-10s %6zu %10.2f %10.2f %10.2f %12.0f %14.2f", name, f.frameMs.size(),
                    quantile(f.frameMs, 0.5), quantile(f.frameMs, 0.99), quantile(f.frameMs, 1.0),
                    quantile(f.paints, 0.5), quantile(f.paintMs, 0.5));
        if (f.missed) std::printf("  (%d moves painted nothing)", f.missed);
        if (bare > 0) std::printf("  %.1fx bare", quantile(f.frameMs, 0.5) / bare);
        std::printf("\n");
    }
    return 0;
}
