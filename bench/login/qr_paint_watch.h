#pragma once
// Tells when a browser view first shows the service's stand-in QR page: the first paint inside
// the view after which a grab of the view holds the page's white ground and its black modules.
// Shared by the probe in `video` and the bare browser program, so both are timed by the same rule.
// It sees the view only as a QWidget (by class name), so the probe does not bring the browser
// engine into the program before the page does.

#include "process_stats.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace bench_login {

using bench::monotonicNs;

inline bool isWebView(const QObject* o) {
    return o && qstrcmp(o->metaObject()->className(), "QWebEngineView") == 0;
}

inline QWidget* findWebView() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>())
            if (isWebView(w) && w->isVisible()) return w;
    return nullptr;
}

inline bool showsQrPage(QWidget* view) {
    const QImage shot = view->grab().toImage();
    if (shot.width() < 20 || shot.height() < 20) return false;
    int black = 0, white = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 3) {
        for (int x = 0; x < shot.width(); x += 3) {
            const QRgb c = shot.pixel(x, y);
            ++all;
            if (qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40) ++black;
            if (qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230) ++white;
        }
    }
    return black > all / 10 && white > all / 5;
}

// Installed on the application: every paint inside the view is followed, once its frame is
// done, by a look at the view; a poll looks too, until a view exists and should the view's
// frames come without paint events. The page's picture alone decides: before its load the view
// is blank (white, or black before its first frame), never both.
class QrPaintWatch : public QObject {
  public:
    // painted(ns) runs once, with the monotonic time of the paint that showed the page.
    explicit QrPaintWatch(std::function<void(qint64)> painted, QObject* parent = nullptr)
        : QObject(parent), painted_(std::move(painted)) {
        qApp->installEventFilter(this);
        poll_.setInterval(100);
        connect(&poll_, &QTimer::timeout, this, [this] { look(monotonicNs()); });
        poll_.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || pending_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!view_ || (w != view_ && !view_->isAncestorOf(w))) return false;
        pending_ = true;
        const qint64 at = monotonicNs();
        QTimer::singleShot(0, this, [this, at] {
            pending_ = false;
            look(at);
        });
        return false;
    }

  private:
    void look(qint64 at) {
        if (done_) return;
        if (!view_) view_ = findWebView();
        if (!view_ || !showsQrPage(view_)) return;
        done_ = true;
        poll_.stop();
        qApp->removeEventFilter(this);
        painted_(at);
    }

    std::function<void(qint64)> painted_;
    QPointer<QWidget> view_;
    QTimer poll_;
    bool pending_ = false;
    bool done_ = false;
};

}  // namespace bench_login
