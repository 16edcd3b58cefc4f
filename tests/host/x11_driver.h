#pragma once
// Looks at the X server and sends it real pointer and key input (XTest), as a user would.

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

    // Without a window manager nobody hands the window the keyboard: the test does, as a
    // window manager would on a click. False when the server did not take it.
    bool focus(unsigned long window);
    bool hasFocus(unsigned long window) const;
    // Presses and releases one key, named as X names its keysym ("Down", "Return", "Escape",
    // "a"); false for a name the server's keymap does not know.
    bool key(const QString& keysym);

  private:
    void pause(int ms = 40);
    struct _XDisplay* display_ = nullptr;
};
