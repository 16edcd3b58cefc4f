#pragma once
// The login page's controller: the chosen mode, the phone and code fields with their hints, the
// SMS resend countdown, the native login's QR image, and the completion of a login for each of
// the three ways one arrives (the WeChat QR page's redirect, the native scan, the SMS form).
//
// A completion writes the login keys, shows the success notice, fires LoginEvent "login",
// refreshes an open user centre and, after the path's delay, goes back once: that closes the
// success notice, whose own back 3 s after it opened then closes the login page.
//
// One completion runs at a time: codes, redirects and presses that arrive meanwhile are ignored,
// and each WeChat code is sent once only. The Android branches (the login channel and the scan
// parameters) are behind `androidBranches`, off on the desktops.

#include "kit/lifecycle.h"
#include "kit/rx.h"
#include "kit/time.h"

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>

class UserProvider;

class LoginScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static inline const QString kLoginChannel = QStringLiteral("com.velmor.tv.video/login");
    static constexpr int kScanParamsDelayMs = 300;
    static constexpr int kCountdownSeconds = 60;
    // The Android side of the page: the login channel, the scan parameters and the QR image
    // panel. Off on every desktop; tests turn it on.
    static inline bool androidBranches = false;

    // Looks up the UserProvider the page registers first; throws kit::NotRegistered without it.
    LoginScreenController();
    ~LoginScreenController() override;

    std::shared_ptr<UserProvider> userProvider;
    kit::Rx<bool> isWeChatMode{true};
    kit::Rx<bool> countdownRunning{false};
    int countdown = kCountdownSeconds;
    kit::Rx<QString> codeButtonText;
    kit::Rx<bool> phoneFocused{false};
    kit::Rx<bool> codeFocused{false};
    const QString phoneHint;
    kit::Rx<QString> phone;
    const QString codeHint;
    kit::Rx<QString> code;
    kit::Rx<QString> qrImage;
    // The resend countdown's timer, owned here and started by the page.
    QPointer<kit::Timer> timer;

    void onInit() override;
    void onClose() override;

    // The three completions; each ends when its reply has been handled.
    QCoro::Task<> loginWebByCode(QString code);
    QCoro::Task<> loginByCode(QString code);
    QCoro::Task<> loginBySms(QString phone, QString code);
    // Android: fetches the scan parameters and hands them to the native side.
    QCoro::Task<> getScanLoginParams(qint64 refresh = 0);
    QCoro::Task<engine::MethodResult> _platformCallHandler(engine::MethodCall call);

    // Starts (or restarts) the resend countdown: a running one is cancelled first.
    void startCountdown();

    // A completion is under way.
    bool isCompleting() const { return completing_; }

    // The 9 x 9 placeholder of the native QR image, as Base64 PNG.
    static QString placeholderImage();
    static constexpr const char* kGreeting = "hello from velmor";

  private:
    enum class Path { Web, Scan, Sms };
    QCoro::Task<> complete(Path path, QString first, QString second);

    bool completing_ = false;
    QSet<QString> usedCodes_;
};
