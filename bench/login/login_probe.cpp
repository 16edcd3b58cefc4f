// Loaded into the shipped `video` with LD_PRELOAD by bench_login, so the program measured is the
// real one, unchanged. It moves through the program as a user does (the home bar's user button
// by the pointer, then Enter on the user centre's login button, then Back), learns the routes
// from the navigation log (velmor.navigation, enabled by the launcher) and writes what it sees to
// the file named by VELMOR_BENCH_REPORT, one line per milestone, with CLOCK_MONOTONIC
// nanoseconds:
//   home_frame <ns>              the home page's first paint
//   user_center <ns> <mapped>    the user centre has had 1.5 s to settle; mapped: 1 when the
//                                browser engine (libQt6WebEngineCore) is already in the process
//   enter <ns>                   Enter sent on the login button (after the launcher's go)
//   login <ns>                   "/login" pushed
//   view_made <ns>               the first event of a browser view: the engine module loaded,
//                                its profile and page made, the view being made (the login page
//                                then waits 2 s)
//   qr_painted <ns>              the first paint that shows the QR page in the browser view
//   login_closed <ns> <views>    "/login" popped after Back (sent on the launcher's word);
//                                views: browser views left in the window
//   error <text>                 the walk went elsewhere
// The launcher's words are files beside the report: "<report>.go", "<report>.back".

#include "navigation_probe.h"
#include "qr_paint_watch.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

using bench_login::monotonicNs;

bool inClass(const QWidget* w, const char* name) {
    for (; w; w = w->parentWidget())
        if (qstrcmp(w->metaObject()->className(), name) == 0) return true;
    return false;
}

bool engineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

QWidget* topWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowHandle()) return top;
    return nullptr;
}

class Probe;
QPointer<Probe> probe;

class Probe : public QObject {
  public:
    explicit Probe(QObject* parent) : QObject(parent) {
        reportPath_ = qEnvironmentVariable("VELMOR_BENCH_REPORT");
        report_ = std::fopen(reportPath_.toLocal8Bit().constData(), "w");
        qApp->installEventFilter(this);
        waitForFile_.setInterval(20);
        connect(&waitForFile_, &QTimer::timeout, this, [this] {
            if (!QFile::exists(awaited_)) return;
            waitForFile_.stop();
            if (auto next = std::move(then_)) next();
        });
    }
    ~Probe() override {
        if (report_) std::fclose(report_);
    }

    void navigation(const QString& message) {
        if (message.startsWith(QLatin1String("did push /user-center"))) {
            atUserCentre_ = true;
            QTimer::singleShot(1500, this, [this] {
                write("user_center %lld %d\n", monotonicNs(), engineMapped() ? 1 : 0);
                whenFile(reportPath_ + QStringLiteral(".go"), [this] { pressKey(Qt::Key_Return); });
            });
        } else if (message.startsWith(QLatin1String("did push /login"))) {
            write("login %lld\n", monotonicNs());
            new bench_login::QrPaintWatch(
                [this](qint64 at) {
                    write("qr_painted %lld\n", at);
                    whenFile(reportPath_ + QStringLiteral(".back"),
                             [this] { pressKey(Qt::Key_Escape); });
                },
                this);
        } else if (message.startsWith(QLatin1String("did pop /login"))) {
            // The page goes on this turn; count what is left once it has.
            QTimer::singleShot(0, this, [this] {
                int views = 0;
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QWidget* w : top->findChildren<QWidget*>())
                        if (bench_login::isWebView(w)) ++views;
                write("login_closed %lld %d\n", monotonicNs(), views);
            });
        } else if (entered_ && message.startsWith(QLatin1String("did push "))) {
            write("error %s\n", qPrintable(message));
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!viewMade_ && entered_ && bench_login::isWebView(watched)) {
            viewMade_ = true;
            write("view_made %lld\n", monotonicNs());
        }
        if (!homePainted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            inClass(static_cast<QWidget*>(watched), "CommonHomeScreen")) {
            homePainted_ = true;
            // The frame is done once the paint event has returned.
            QTimer::singleShot(0, this, [this] {
                write("home_frame %lld\n", monotonicNs());
                QTimer::singleShot(1500, this, [this] { clickUserButton(); });
            });
        }
        return false;
    }

  private:
    // The home bar's rightmost button is the user's. The home page covers itself with its
    // loading look until its feed has come: a click that found the look is made again.
    void clickUserButton() {
        if (atUserCentre_) return;
        if (++clicks_ > 20) {
            write("error the user button opened nothing\n");
            return;
        }
        QTimer::singleShot(2000, this, [this] { clickUserButton(); });
        QWidget* bar = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* w : top->findChildren<QWidget*>())
                if (qstrcmp(w->metaObject()->className(), "HomeAppBar") == 0 && w->isVisible())
                    bar = w;
        QWidget* user = nullptr;
        if (bar) {
            for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (qstrcmp(w->metaObject()->className(), "MyMaterialButton") == 0 &&
                    w->isVisible() && (!user || w->x() > user->x()))
                    user = w;
        }
        QWidget* top = topWindow();
        if (!user || !top) {
            write("error no user button\n");
            return;
        }
        const QPointF at = user->mapTo(top, user->rect().center());
        const QPointF global = top->mapToGlobal(at);
        for (QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, at, at, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(top->windowHandle(), &e);
        }
    }

    void pressKey(Qt::Key key) {
        QWidget* top = topWindow();
        if (!top) return;
        if (key == Qt::Key_Return) {
            entered_ = true;
            write("enter %lld\n", monotonicNs());
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(top->windowHandle(), &press);
        QCoreApplication::sendEvent(top->windowHandle(), &release);
    }

    void whenFile(const QString& path, std::function<void()> then) {
        awaited_ = path;
        then_ = std::move(then);
        waitForFile_.start();
    }

    template <class... A>
    void write(const char* format, A... args) const {
        if (!report_) return;
        std::fprintf(report_, format, args...);
        std::fflush(report_);
    }

    QString reportPath_;
    std::FILE* report_ = nullptr;
    QTimer waitForFile_;
    QString awaited_;
    std::function<void()> then_;
    bool homePainted_ = false;
    bool entered_ = false;
    bool viewMade_ = false;
    bool atUserCentre_ = false;
    int clicks_ = 0;
};

void startProbe() {
    bench::startNavigationProbe(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
