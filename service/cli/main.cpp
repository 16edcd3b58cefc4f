// velmor-service: runs the local content service until interrupted.
//   velmor-service [--host 127.0.0.1] [--port 8765]

#include "service/content_service.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The signal handler does nothing but set this flag. main looks at it every 100 ms and does the
// shutdown on its own thread, where taking locks and joining threads is allowed.
std::atomic<bool> quitRequested{false};

void onSignal(int) {
    quitRequested = true;
}

void usage() {
    std::fprintf(stderr, "usage: velmor-service [--host ADDRESS] [--port N]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8765;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given as the last argument has no value, so it fails this test and ends in the
        // usage message with status 2.
        if ((arg == "--port" || arg == "--host") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--host") {
                host = value;
            } else {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // Trailing text is refused: "80x" leaves end at the x. Port 0 passes, and start()
                // then binds a free port, which the address printed below shows.
                if (!end || *end != '\0' || n < 0 || n > 65535) {
                    usage();
                    return 2;
                }
                port = static_cast<int>(n);
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }

    // Text on the generated images needs the font database of a GUI application; no window is
    // ever shown, so the offscreen platform serves on machines without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    service::Config config = service::defaultConfig();
    const QString besideUs =
        QCoreApplication::applicationDirPath() + QStringLiteral("/service-data/clip.mp4");
    // A clip beside the executable replaces the default only when the variable is absent, because
    // defaultConfig() has already applied a value given there.
    if (!std::getenv("VELMOR_SERVICE_CLIP") && QFileInfo::exists(besideUs))
        config.mediaFile = besideUs.toStdString();

    service::ContentService contentService(config);
    const int bound = contentService.start(host, port);
    if (bound < 0) {
        std::fprintf(stderr, "velmor-service: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::printf("velmor-service: serving %s\n", contentService.apiBase().c_str());
    std::printf("velmor-service: SMS login: any 11-digit phone (e.g. %s) with code %s\n",
                contentService.phone().c_str(), contentService.smsCode().c_str());
    // Into a pipe or file, stdout is normally buffered in blocks, so without the flush a reader
    // would not see these lines while the loop below runs.
    std::fflush(stdout);

    // Installed once the service is up; until then either signal has its default effect and ends
    // the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!quitRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    contentService.stop();
    return 0;
}
