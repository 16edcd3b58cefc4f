#pragma once
// The login page (route "/login"): WeChat's QR-connect page in the embedded browser view, or the
// phone form with the SMS code, chosen by the two mode buttons on the right. Its data live in
// LoginScreenController, which also completes every login.
//
// The browser view exists while the page does (made with it, destroyed with it) and is hidden
// in phone mode. Only a redirect to the address the QR page was given, with the `state` it was
// given and a code, logs in.

#include "screens/login/login_screen_controller.h"

#include "plugins/app_side/browser_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class PaintedButton;
class PageBackButton;
class MyFocusNode;

class LoginScreen;

class LoginScreenState : public QObject {
    Q_OBJECT
  public:
    static constexpr int kLoadDelayMs = 2000;
    static inline const QString kRedirectPath =
        QStringLiteral("/app_tv_v1/WechatWebLogin/loginWeb");

    explicit LoginScreenState(LoginScreen* page);
    ~LoginScreenState() override;

    browser::BrowserController* browserController() const { return browserController_.get(); }
    std::shared_ptr<LoginScreenController> controller() const { return c_; }

    // Registers the provider and the controller (the first registration of each stays).
    void build();
    void initState();
    QCoro::Task<> firstLoad();
    QCoro::Task<> loadWebView();
    QCoro::Task<> sendCodeRequest();
    void initTimer();
    QCoro::Task<> sendLoginRequest();

    // The address the browser reported; starts a web login when it is the redirect.
    void onAddressChanged(const QString& address);

    // The QR-connect address: the page, then appid, response_type, state, redirect_uri in this
    // order, and the fragment "#wechat_redirect".
    static QString qrConnectAddress();
    // The address the QR page sends the browser back to after a scan.
    static QUrl redirectUri();
    // The code of a login redirect: scheme, host, port and decoded path equal to the redirect
    // address's, `state` equal to the one sent, a code that is not empty. None otherwise.
    static std::optional<QString> loginCodeOf(const QUrl& address);

  private:
    // Whether the phone number typed can be sent; when not, says what is wrong with it.
    bool phoneReady(const QString& phone) const;

    LoginScreen* page_;
    std::unique_ptr<browser::BrowserController> browserController_;
    std::shared_ptr<LoginScreenController> c_;
    bool codeRequesting_ = false;
};

class LoginScreen : public QWidget {
    Q_OBJECT
  public:
    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

    LoginScreenState* state() const { return state_; }
    // Brings every view up to date with the controller (next turn, coalesced).
    void rebuild();

    // The page's parts (tests).
    PaintedButton* weChatButton() const { return weChatButton_; }
    PaintedButton* phoneButton() const { return phoneButton_; }
    PaintedButton* phoneField() const { return phoneField_; }
    PaintedButton* codeField() const { return codeField_; }
    PaintedButton* codeButton() const { return codeButton_; }
    PaintedButton* loginButton() const { return loginButton_; }
    PageBackButton* backButton() const { return back_; }
    QWidget* browserBox() const { return browserBox_; }
    QWidget* qrBox() const { return qrBox_; }
    // Whether the panel shows the spinner instead of the browser view.
    bool showsSpinner() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class LoginScreenState;
    void buildViews();
    void applyState();
    void layoutViews();

    LoginScreenState* state_ = nullptr;
    QObject* nodes_ = nullptr;  // owns the page's focus nodes
    PageBackButton* back_ = nullptr;
    PaintedButton* weChatButton_ = nullptr;
    PaintedButton* phoneButton_ = nullptr;
    PaintedButton* phoneField_ = nullptr;
    PaintedButton* codeField_ = nullptr;
    PaintedButton* codeButton_ = nullptr;
    PaintedButton* loginButton_ = nullptr;
    QWidget* browserBox_ = nullptr;
    QWidget* qrBox_ = nullptr;
};
