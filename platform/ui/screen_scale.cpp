/*
 * Keeps the window size behind the scaled lengths. track() puts an event filter on one window,
 * whose resizes reach setWindowSize(), which signals before and after it stores the new size.
 */
#include "ui/screen_scale.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

namespace {
class WindowTracker : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == window) {
            Screen::setWindowSize(window->size());
        }
        return QObject::eventFilter(watched, event);
    }
    QPointer<QWidget> window;
};

WindowTracker& tracker() {
    static WindowTracker* t = new WindowTracker;
    return *t;
}
}  // namespace

ScreenNotifier& Screen::notifier() {
    static ScreenNotifier* n = new ScreenNotifier;
    return *n;
}

void Screen::setWindowSize(QSize logicalSize) {
    // An empty size is dropped, so the scale never falls to zero; an unchanged one emits no
    // signals.
    if (logicalSize == size_ || logicalSize.isEmpty()) return;
    emit notifier().windowSizeAboutToChange(size_, logicalSize);
    size_ = logicalSize;
    emit notifier().windowSizeChanged(size_);
}

void Screen::track(QWidget* window) {
    WindowTracker& t = tracker();
    // The pointer is null once the old window is destroyed.
    if (t.window) t.window->removeEventFilter(&t);
    t.window = window;
    if (!window) return;
    window->installEventFilter(&t);
    setWindowSize(window->size());
}

}  // namespace ui
