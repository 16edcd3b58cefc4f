#pragma once
// The pill-shaped button of the login-required prompt: a raised button in 0xFF333333 with corner
// radius 55 around a 280-wide content box holding the centred label (34 units), gold
// with black text while it has the focus, white text otherwise. As tall as the label needs, at
// least the toolkit's minimum button height.
//
// After its first frame it takes the focus when autofocus is set, and from then on its focus
// flag follows its node.

#include "ui/focus/focusable_widget.h"

#include <functional>

class LoginButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    LoginButton(QString label, bool autofocus, std::function<void()> onPressed,
                QWidget* parent = nullptr);

    QString label() const { return label_; }
    bool autofocus() const { return autofocus_; }
    bool focusFlag() const { return focusFlag_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void onFocusChanged(bool focused) override;

  private:
    QString label_;
    bool autofocus_;
    std::function<void()> onPressed_;
    bool focusFlag_ = false;
    bool listening_ = false;
};
