/*
 * Lets the application hold back, move, resize, minimise, maximise and close the host's top-level
 * window. One WindowFrame object keeps the state: registration attaches it to the window, and the
 * functions of the exported C table work through it. Events arrive by two paths: the top-level
 * delegate sees the widget's show requests and native window changes, while an event filter on the
 * QWindow sees the mouse. The flags must be set before registration, because attaching is when the
 * frameless flag is applied.
 */
#include "plugins/window_frame/window_frame_plugin.h"

#include "plugins/window_frame/window_frame_api.h"

#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

Q_LOGGING_CATEGORY(lcFrame, "velmor.window_frame", QtWarningMsg)

// Constant-initialised, so the host's static initialiser may set it before anything else runs.
constinit unsigned int configuredFlags = 0;

// Only reported through the table; the drag area itself is the application's, which calls
// start_drag on a press there.
constexpr double kTitleBarHeight = 32.0;
// How far inside the frameless window's edge a press still resizes it.
constexpr int kResizeBorder = 6;

class WindowFrame : public QObject {
  public:
    // Created at first use and never deleted, so no destructor runs at exit when QApplication may
    // already be gone.
    static WindowFrame& instance() {
        static WindowFrame* frame = new WindowFrame;
        return *frame;
    }

    void attach(VelmorPluginRegistrarRef registrar) {
        // Drops the delegate of an earlier registration, so that a repeated attach doesn't leave
        // two calling this object.
        detach();
        window_ = findHostWindow();
        if (!window_) {
            qCWarning(lcFrame) << "no host window to frame";
            return;
        }
        registrar_ = registrar;
        if (configuredFlags & VELMOR_FRAME_CUSTOM_FRAME) {
            // Qt hides a visible widget when its window flags change, so this belongs before the
            // first show.
            window_->setWindowFlag(Qt::FramelessWindowHint, true);
        }
        centreUnderPointer();
        delegate_ =
            VelmorPluginRegistrarRegisterTopLevelEventDelegate(registrar, &onTopLevelEvent, this);
        // Clears registrar_ when the registrar goes away, so that a later attach doesn't
        // unregister through a dangling reference.
        VelmorPluginRegistrarSetDestructionHandler(
            registrar, [](void* self) { static_cast<WindowFrame*>(self)->detach(); }, this);
        // The native window may not exist yet; then this does nothing, and the Show or WinIdChange
        // event installs the filter later.
        watchNativeWindow();
    }

    // Ends the delegate, any drag by hand and the edge cursor, but keeps window_ and the event
    // filter, so the table's functions still reach the window.
    void detach() {
        if (registrar_ && delegate_) {
            VelmorPluginRegistrarUnregisterTopLevelEventDelegate(registrar_, delegate_);
        }
        registrar_ = nullptr;
        delegate_ = 0;
        dragging_ = false;
        setEdgeCursor({});
    }

    QWidget* window() const { return window_; }

    // Only records the answer: a show request held earlier isn't replayed here, and false doesn't
    // hide a window already visible.
    void setCanBeShown(bool canBeShown) {
        canBeShown_ = canBeShown;
        qCDebug(lcFrame) << "window allowed to be shown:" << canBeShown;
    }

    void startDrag() {
        if (!window_) return;
        QWindow* handle = window_->windowHandle();
        if (handle && handle->startSystemMove()) return;
        // No system move (no window manager, or one without the protocol): follow the pointer.
        dragging_ = true;
        // The pointer's distance from the window's corner stays constant during the drag. With the
        // pointer at (500, 310) and the window at (400, 300) it is (100, 10); a move to (520, 330)
        // then puts the window at (420, 320).
        dragOffset_ = QCursor::pos() - window_->pos();
        qCDebug(lcFrame) << "moving the window by hand";
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != watched_ || !window_) return false;
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (dragging_) {
                    if (me->buttons() & Qt::LeftButton) {
                        window_->move(me->globalPosition().toPoint() - dragOffset_);
                    } else {
                        // The release went elsewhere, so the first move without the left button
                        // ends the drag.
                        dragging_ = false;
                    }
                } else if (me->buttons() == Qt::NoButton) {
                    setEdgeCursor(edgesAt(me->position().toPoint()));
                }
                break;
            }
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                const Qt::Edges edges = edgesAt(me->position().toPoint());
                // When the platform refuses the resize, the press goes on to the widget as usual.
                if (me->button() == Qt::LeftButton && edges && watched_->startSystemResize(edges)) {
                    setEdgeCursor({});
                    return true;  // the edge belongs to the frame, not to the widget under it
                }
                break;
            }
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            case QEvent::Leave:
                setEdgeCursor({});
                break;
            default:
                break;
        }
        return false;
    }

  private:
    static QWidget* findHostWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(kHostWindowClassName)) return w;
        }
        return nullptr;
    }

    // Centres the window on the screen that holds the pointer, not on the pointer itself. An
    // 800x600 window in a 1920x1040 area at the origin goes to (560, 220).
    void centreUnderPointer() {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        window_->move(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_->size(), area).topLeft());
    }

    static bool onTopLevelEvent(void* window, void* event, void* self) {
        return static_cast<WindowFrame*>(self)->topLevelEvent(static_cast<QWidget*>(window),
                                                              static_cast<QEvent*>(event));
    }

    bool topLevelEvent(QWidget* window, QEvent* event) {
        if (window != window_) return false;
        if (event->type() == QEvent::Type(VELMOR_TOP_LEVEL_SHOW_REQUEST)) {
            if ((configuredFlags & VELMOR_FRAME_HIDE_ON_STARTUP) && !canBeShown_) {
                qCDebug(lcFrame) << "show held until the application allows it";
                // True claims the request, which keeps the window hidden; other events return
                // false and continue as normal.
                return true;
            }
        } else if (event->type() == QEvent::Show) {
            qCDebug(lcFrame) << "window shown";
            watchNativeWindow();
        } else if (event->type() == QEvent::WinIdChange) {
            watchNativeWindow();
        }
        return false;
    }

    // Mouse events of the whole window pass its QWindow first, before the widget under the
    // pointer: the resize edges and the drag by hand are watched there.
    void watchNativeWindow() {
        QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        // Repeated calls for the same handle stop here; a new handle takes the filter over from
        // the old one.
        if (!handle || handle == watched_) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = handle;
        watched_->installEventFilter(this);
    }

    // Positions are relative to the QWindow. At a width of 800, x from 0 to 5 is the left edge and
    // 794 to 799 the right; a corner gives two edges. Maximised and full-screen windows have none.
    Qt::Edges edgesAt(QPoint pos) const {
        if (!(configuredFlags & VELMOR_FRAME_CUSTOM_FRAME) || !window_ || !watched_) return {};
        if (window_->isMaximized() || window_->isFullScreen()) return {};
        Qt::Edges edges;
        if (pos.x() < kResizeBorder) edges |= Qt::LeftEdge;
        if (pos.x() >= watched_->width() - kResizeBorder) edges |= Qt::RightEdge;
        if (pos.y() < kResizeBorder) edges |= Qt::TopEdge;
        if (pos.y() >= watched_->height() - kResizeBorder) edges |= Qt::BottomEdge;
        return edges;
    }

    // Qt keeps override cursors on a stack. cursorOverridden_ ensures at most one entry is pushed
    // here and that it is popped once; later shapes replace it in place.
    void setEdgeCursor(Qt::Edges edges) {
        if (!edges) {
            if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
            cursorOverridden_ = false;
            return;
        }
        Qt::CursorShape shape = Qt::SizeHorCursor;
        // Corners are tested first, since they would also match the top-or-bottom test below.
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
            shape = Qt::SizeFDiagCursor;
        } else if (edges == (Qt::RightEdge | Qt::TopEdge) ||
                   edges == (Qt::LeftEdge | Qt::BottomEdge)) {
            shape = Qt::SizeBDiagCursor;
        } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
            shape = Qt::SizeVerCursor;
        }
        if (cursorOverridden_) {
            QGuiApplication::changeOverrideCursor(shape);
        } else {
            QGuiApplication::setOverrideCursor(shape);
            cursorOverridden_ = true;
        }
    }

    VelmorPluginRegistrarRef registrar_ = nullptr;
    int delegate_ = 0;
    // QPointer turns null when the window is destroyed, which the null checks in the callers rely
    // on.
    QPointer<QWidget> window_;
    QPointer<QWindow> watched_;
    bool canBeShown_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool cursorOverridden_ = false;
};

void apiSetWindowCanBeShown(bool canBeShown) {
    WindowFrame::instance().setCanBeShown(canBeShown);
}

double apiTitleBarHeight() {
    return kTitleBarHeight;
}

void apiStartDrag() {
    WindowFrame::instance().startDrag();
}

void apiMinimize() {
    if (QWidget* w = WindowFrame::instance().window()) w->showMinimized();
}

void apiMaximizeOrRestore() {
    QWidget* w = WindowFrame::instance().window();
    if (!w) return;
    if (w->isMaximized()) {
        w->showNormal();
    } else {
        w->showMaximized();
    }
}

// Also false when there is no window.
bool apiIsMaximized() {
    QWidget* w = WindowFrame::instance().window();
    return w && w->isMaximized();
}

void apiClose() {
    if (QWidget* w = WindowFrame::instance().window()) w->close();
}

}  // namespace

extern "C" {

// A const object at namespace scope has internal linkage in C++; this extern declaration makes the
// symbol visible to a lookup by name.
VELMOR_ENGINE_EXPORT extern const VelmorWindowFrameApi velmor_window_frame_api;
__attribute__((used)) const VelmorWindowFrameApi velmor_window_frame_api = {
    sizeof(VelmorWindowFrameApi),
    &apiSetWindowCanBeShown,
    &apiTitleBarHeight,
    &apiStartDrag,
    &apiMinimize,
    &apiMaximizeOrRestore,
    &apiIsMaximized,
    &apiClose,
};

// Replaces all flags. The returned value lets a caller run this as a variable's initialiser.
unsigned int WindowFrameConfigure(unsigned int flags) {
    configuredFlags = flags;
    return configuredFlags;
}

void WindowFramePluginRegisterWithRegistrar(VelmorPluginRegistrarRef registrar) {
    WindowFrame::instance().attach(registrar);
}
}
