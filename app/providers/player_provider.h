#pragma once
// The playback signature and the play-count report.
//
// A signature takes two requests: the terminal's address as the service sees it (`Vm_status`),
// then the signature itself (`player_sign_status`), proved by an MD5 digest over the salt and the
// request's values. It is stored under `sign` with the time under `sign_writed_time`, reused for
// 30 minutes, and, once the first one is stored, refreshed silently every 30 minutes.
//
// The provider lives for the run (registered at start-up); every coroutine below checks that it
// is still there before it touches its timer.

#include "providers/base_provider.h"

#include <QDateTime>
#include <QPointer>

namespace kit {
class Timer;
}

class PlayerProvider : public BaseProvider {
    Q_OBJECT
  public:
    static constexpr qint64 kReuseSeconds = 1800;
    static constexpr qint64 kRefreshMs = 1800 * 1000;
    static inline const QString kSystemVersion = QStringLiteral("8.0");

    ~PlayerProvider() override;

    // The signature to use, or "" when none could be had. With `isUi` the failures are shown in
    // the error notice.
    QCoro::Task<QString> getVideoSign(bool isUi = true);
    // data.ipstatus of the address reply when it is a text; "" on any failure.
    QCoro::Task<QString> getTerminalIP();
    // "success" once the request has completed, whatever it brought; "" when sending failed.
    QCoro::Task<QString> videViewUpdate(const QString& id);

    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
    static QString generate_MD5(const QString& text);
    // The text the digest is taken of: salt, address, time, system version, app version.
    static QString digestInput(const QString& salt, const QString& uidIp, const QString& time,
                               const QString& systemVersion, const QString& appVersion);
    // "YYYY-MM-DD HH:MM:SS.mmm" in local time (microseconds would follow when not zero; the
    // kit's clock has none).
    static QString formatStoredTime(const QDateTime& time);
    // The same form, with 3 or 6 fraction digits; an invalid QDateTime for anything else.
    static QDateTime parseStoredTime(const QString& text);
    // Whether the stored signature may be used at `now`: at least 5 characters and at least
    // one whole second left of its window. A missing or unreadable time means no.
    static bool isReusable(const std::optional<QString>& sign,
                           const std::optional<QString>& writtenTime, const QDateTime& now);

    // The running refresh timer, or nullptr (tests).
    const kit::Timer* refreshTimer() const { return signRefreshTimer; }

  private:
    void restartRefreshTimer();

    kit::Timer* signRefreshTimer = nullptr;
};
