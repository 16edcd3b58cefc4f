#pragma once
// Looks at the X server and sends it real pointer input (XTest), as a user would.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class X11Driver {
  public:
    X11Driver();
    ~X11Driver();
    bool ok() const { return display_ != nullptr; }

    // The largest client window of the process (0 when it has none yet).
    unsigned long windowOf(qint64 pid) const;
    // Root-relative geometry of the client window.
    QRect geometry(unsigned long window) const;
    bool isViewable(unsigned long window) const;
    QString title(unsigned long window) const;
    QStringList netWmState(unsigned long window) const;
    // The window manager's work area, or the screen without one.
    QRect workArea() const;
    bool hasWindowManager() const;

    void moveTo(QPoint p);
    void press();
    void release();
    void click(QPoint p);
    // Presses at from, moves to to in steps, releases.
    void drag(QPoint from, QPoint to, int steps = 10);
    // The window manager's close request (WM_DELETE_WINDOW).
    void requestClose(unsigned long window);

  private:
    void pause(int ms = 40);
    struct _XDisplay* display_ = nullptr;
};
