#pragma once
// The confirm button "مۇقىملاش" under the digit pad: a raised button in key grey with corner
// radius 20 around a 400 x 100 content box, gold with black text while it has the
// focus, white text otherwise. A press (activate key while focused, or a click) runs onPressed.

#include "ui/focus/focusable_widget.h"

#include <functional>

class MyColorButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    explicit MyColorButton(std::function<void()> onPressed, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool focusFlag() const { return focusFlag_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void onFocusChanged(bool focused) override;

  private:
    std::function<void()> onPressed_;
    bool focusFlag_ = false;
};
