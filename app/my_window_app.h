#pragma once
// The frame around the application: the application fills the window and the title strip lies
// over its top edge, with the text "Velmor", the drag area and the window's three buttons.
//
// The frame is the root of the view tree and the one widget that holds Qt's keyboard focus;
// every key it receives goes to the key handler first (the focus layer installs it).

#include "views/title_strip.h"
#include "views/view_style.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QLabel;

class MyWindowApp : public QWidget {
    Q_OBJECT
  public:
    // The title strip lies outside the scaled design: its sizes are logical pixels.
    static constexpr int kTitleStripHeight = views::kTitleStripBottom;
    static constexpr int kTitleLeftPadding = 30;
    static constexpr int kTitleFontSize = 15;
    static constexpr unsigned kTitleColor = views::kGold;

    using KeyHandler = std::function<bool(QKeyEvent*)>;

    // Takes ownership of child.
    explicit MyWindowApp(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    QWidget* titleStrip() const { return strip_; }
    QLabel* titleLabel() const { return title_; }

    // Key presses and releases go to handler first; true means it took the key.
    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }

  protected:
    bool event(QEvent* event) override;
    // Tab belongs to the key handler, never to Qt's focus chain.
    bool focusNextPrevChild(bool) override { return false; }

  private:
    QPointer<QWidget> child_;
    QWidget* strip_ = nullptr;
    QLabel* title_ = nullptr;
    KeyHandler keyHandler_;
};
