// The yardstick of bench_login: the least QtWebEngine program that shows the stand-in QR page. A
// 1280 x 720 window with one view where the login page puts its square (400 x 400 at 274, 194),
// an off-the-record profile of its own, as the login page has. It writes to the file named by
// VELMOR_BENCH_REPORT (CLOCK_MONOTONIC nanoseconds, as the probe in `video` does):
//   app_ready <ns>     the application object made
//   qr_painted <ns>    the first paint that shows the QR page, by the probe's own rule
// and stays open until the launcher ends it.
//
// bare_browser <address>

#include "qr_paint_watch.h"

#include <unistd.h>
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    // The textbook QtWebEngine start: the shared GL context asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w");
    if (!report || argc < 2) return 2;
    std::fprintf(report, "app_ready %lld\n", bench_login::monotonicNs());
    std::fflush(report);

    QWidget window;
    window.resize(1280, 720);
    window.setStyleSheet(QStringLiteral("background:#0b0f1e"));
    auto* profile = new QWebEngineProfile(&window);  // no storage name: off the record
    auto* page = new QWebEnginePage(profile, &window);
    auto* view = new QWebEngineView(&window);
    view->setPage(page);
    view->setGeometry(274, 194, 400, 400);
    bench_login::QrPaintWatch watch([report](qint64 at) {
        std::fprintf(report, "qr_painted %lld\n", at);
        std::fflush(report);
    });
    window.show();
    page->load(QUrl(QString::fromLocal8Bit(argv[1])));
    const int code = app.exec();
    delete view;
    delete page;
    delete profile;
    return code;
}
