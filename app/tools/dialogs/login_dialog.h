#pragma once
// The login-required prompt: a full-window sheet over a transparent layer (a tap outside its
// panel closes nothing) with the question "سىز تېخى كىرمەپسىز؟" and two buttons.
//
// "بىكار قىلىش" goes back one route (closing the prompt), then runs onNoLogin when given.
// "كىرىش" (focused after the first frame) pushes "/login" and waits until that route is popped;
// then a non-empty stored `auth` runs onLogin, anything else onNoLogin when given (neither is
// awaited); 300 ms later one back navigation pops whatever is then on top, normally the prompt.

#include <QWidget>
#include <functional>

class LoginButton;

void ShowLoginDialog(std::function<void()> onLogin, std::function<void()> onNoLogin = {});

class LoginPromptSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr qint64 kBackAfterLoginMs = 300;

    LoginPromptSheet(std::function<void()> onLogin, std::function<void()> onNoLogin,
                     QWidget* parent = nullptr);

    LoginButton* cancelButton() const { return cancel_; }
    LoginButton* loginButton() const { return login_; }
    QRectF panel() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutButtons();

    // Kept for the lifetime of the prompt.
    std::function<void()> onLogin_;
    std::function<void()> onNoLogin_;
    LoginButton* cancel_;
    LoginButton* login_;
};
