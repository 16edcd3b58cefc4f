#pragma once
// The application's half of the window-frame kit: the title-bar box, the drag area and the three
// window buttons, and the window-ready step. They drive the host's window through the kit's
// interface table; without it (the application running without the host) they do nothing.

#include "plugins/window_frame/window_frame_api.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>

namespace window_frame {

// The host's table, or null.
const VelmorWindowFrameApi* api();

// The title bar's height in logical pixels, as the kit reports it.
double titleBarHeight();

// After the first frame has been rendered: allows the window to be shown, then runs step.
void doWhenWindowReady(std::function<void()> step);

// A box as high as the kit's title bar; its contents are laid out inside it.
class TitleBarBox : public QWidget {
    Q_OBJECT
  public:
    explicit TitleBarBox(QWidget* parent = nullptr);
};

// Pressing and dragging here moves the window; a double click maximises or restores it.
class MoveWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MoveWindow(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

struct WindowButtonColors {
    QColor icon;
    QColor iconHover;
    QColor background;  // under the pointer
    QColor pressed;
};

class WindowButton : public QAbstractButton {
    Q_OBJECT
  public:
    WindowButton(WindowButtonColors colors, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the glyph centred in box, in the pen already set.
    virtual void paintIcon(QPainter& painter, const QRectF& box) = 0;

  private:
    WindowButtonColors colors_;
};

class MinimizeWindowButton : public WindowButton {
    Q_OBJECT
  public:
    explicit MinimizeWindowButton(QWidget* parent = nullptr);

  protected:
    void paintIcon(QPainter& painter, const QRectF& box) override;
};

// Maximises the window, or restores it when it is maximised; the glyph shows which.
class MaximizeWindowButton : public WindowButton {
    Q_OBJECT
  public:
    explicit MaximizeWindowButton(QWidget* parent = nullptr);

  protected:
    void paintIcon(QPainter& painter, const QRectF& box) override;
};

// Closes the window, which ends the program. Red under the pointer.
class CloseWindowButton : public WindowButton {
    Q_OBJECT
  public:
    explicit CloseWindowButton(QWidget* parent = nullptr);

  protected:
    void paintIcon(QPainter& painter, const QRectF& box) override;
};

}  // namespace window_frame
