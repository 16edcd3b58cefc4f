#pragma once
// A top-level window owning one child that fills it. Every event of the window passes through
// HandleMessage first; subclasses add their own handling in front of the base's.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QEvent;
class QWidget;

class TopLevelWindow {
  public:
    TopLevelWindow();
    virtual ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // Creates the window (origin and size in logical pixels; Qt applies the monitor's DPI), runs
    // OnCreated and shows it. False when OnCreated fails; the window is then never shown.
    bool OpenWindow(const QString& title, QPoint origin, QSize size);
    // Tears the window down.
    void Destroy();
    QRect ClientArea() const;
    // Makes child the content that fills the window and gives it the keyboard focus.
    void AttachContent(QWidget* child);
    // Quit the event loop when the window is closed.
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    QWidget* GetHandle() const;

    static int activeWindowCount() { return activeWindowCount_; }

  protected:
    // True when the event was handled and must go no further.
    virtual bool HandleMessage(QWidget* window, QEvent* event);
    virtual bool OnCreated() { return true; }
    virtual void OnDestroyed() {}

  private:
    class Surface;
    void OnClosed();

    bool quitWhenClosed_ = false;
    QPointer<QWidget> windowHandle_;
    QPointer<QWidget> childContent_;
    static int activeWindowCount_;
};
