#include "providers/player_provider.h"

#include "kit/config.h"
#include "kit/console.h"
#include "kit/guard.h"
#include "kit/task.h"
#include "kit/time.h"
#include "services/app_info.h"
#include "services/settings_store.h"
#include "tools/dialogs/error_dialog.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTextStream>

#include <optional>

namespace {

const QString kSignKey = QStringLiteral("sign");
const QString kSignTimeKey = QStringLiteral("sign_writed_time");

services::SettingsStore& settings() {
    return services::SettingsStore::instance();
}

}  // namespace

PlayerProvider::~PlayerProvider() = default;

QString PlayerProvider::generate_MD5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString PlayerProvider::digestInput(const QString& salt, const QString& uidIp, const QString& time,
                                    const QString& systemVersion, const QString& appVersion) {
    return salt + uidIp + time + systemVersion + appVersion;
}

QString PlayerProvider::formatStoredTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime PlayerProvider::parseStoredTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})(\d{3})?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).toInt());
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::LocalTime);
}

bool PlayerProvider::isReusable(const std::optional<QString>& sign,
                                const std::optional<QString>& writtenTime, const QDateTime& now) {
    if (!sign || sign->size() < 5 || !writtenTime) return false;
    const QDateTime written = parseStoredTime(*writtenTime);
    if (!written.isValid()) return false;
    // Microseconds of the stored time count, so that the window is never longer than written.
    static const QRegularExpression micro(QStringLiteral(R"(\.\d{3}(\d{3})$)"));
    const QRegularExpressionMatch m = micro.match(*writtenTime);
    const qint64 extraMicros = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    const qint64 leftMicros =
        (written.addSecs(kReuseSeconds).toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) * 1000 +
        extraMicros;
    // Whole seconds, truncated toward zero.
    return leftMicros / 1'000'000 >= 1;
}

void PlayerProvider::restartRefreshTimer() {
    if (!signRefreshTimer) {
        signRefreshTimer = new kit::Timer(this);
        signRefreshTimer->setSingleShot(false);
        signRefreshTimer->setInterval(kRefreshMs);
        // Each tick asks again without waiting; a tick that fails leaves the timer running.
        connect(signRefreshTimer, &kit::Timer::timeout, this,
                [this] { kit::spawn(getVideoSign(false), "getVideoSign"); });
    }
    // A restart cancels the running period: at most one refresh timer exists.
    signRefreshTimer->start();
}

QCoro::Task<QString> PlayerProvider::getTerminalIP() {
    const kit::HttpReply reply =
        co_await post(QStringLiteral("/app_tv_v1/Video/Vm_status"), kit::json::Json::object());
    const kit::json::Json* body = reply.map();
    if (!body) co_return QString();
    co_return kit::json::text(*body, "data.ipstatus").valueOr(QString());
}

QCoro::Task<QString> PlayerProvider::getVideoSign(bool isUi) {
    // The stored signature while its window lasts.
    const std::optional<QString> stored = settings().text(kSignKey);
    if (isReusable(stored, settings().text(kSignTimeKey), kit::Time::now())) co_return *stored;

    // The terminal's address as the service sees it.
    const std::optional<QString> terminalIp = co_await kit::guarded(this, getTerminalIP());
    if (!terminalIp) co_return QString();
    const QString ip = *terminalIp;
    if (ip.size() < 4) {
        if (isUi) ShowErrorDialog(QStringLiteral("ip ئىلىشتا خاتالىق كۆرۈلدى"));
        co_return QString();
    }

    // The values in the order the service checks them; the digest takes the last place.
    const QString appVersion = services::app_info::version();
    const QString time = QString::number(kit::Time::now().toMSecsSinceEpoch() / 1000);
    kit::QueryMap query;
    query.set(QStringLiteral("appversion"), appVersion);
    query.set(QStringLiteral("systemversion"), kSystemVersion);
    query.set(QStringLiteral("time"), time);
    query.set(QStringLiteral("uid_ip"), ip);
    query.set(QStringLiteral("md5appyz"), QString());
    const QString digest =
        generate_MD5(digestInput(kit::config::signSalt(), ip, time, kSystemVersion, appVersion));
    // The digest proves the salt: a reply that echoes it is masked like the salt itself.
    kit::config::setLogSecret(QStringLiteral("md5appyz"), digest);
    query.set(QStringLiteral("md5appyz"), digest);

    // Never with the login token; the reply is read whatever its status.
    const std::optional<kit::HttpReply> answer = co_await kit::guarded(
        this, MyGet(QStringLiteral("/app_tv_v1/video/player_sign_status"), query, false));
    if (!answer) co_return QString();
    const kit::HttpReply& reply = *answer;

    const kit::json::Json* body = reply.map();
    const auto signStatus =
        body ? kit::json::text(*body, "data.sign_status") : kit::json::Checked<QString>::missing();
    if (!signStatus) {
        if (isUi) {
            const QString bodyText = reply.bodyText.value_or(QString());
            ShowErrorDialog(!bodyText.isEmpty()
                                ? bodyText
                                : reply.statusText + QString::fromStdString(query.toJson().dump()));
        }
        co_return QString();
    }

    const QString sign = *signStatus;
    if (sign.size() >= 1 && sign.size() <= 3) {
        // A key too short to be real: shown and stored, but never reused, and the time and the
        // timer stay as they are.
        if (isUi) {
            ShowErrorDialog(QStringLiteral(" مۇلازىمىتىردىن قايتقان key دا خاتالىق بار  ") +
                            reply.bodyText.value_or(QString()));
        }
    } else {
        // Stored with its time (an empty one too); the refresh period starts again from now.
        settings().setValue(kSignTimeKey, formatStoredTime(kit::Time::now()));
        settings().setValue(kSignKey, sign);
        restartRefreshTimer();
    }
    settings().setValue(kSignKey, sign);
    co_return sign;
}

QCoro::Task<QString> PlayerProvider::videViewUpdate(const QString& id) {
    kit::QueryMap query;
    query.set(QStringLiteral("id"), id);
    try {
        co_await MyGet(QStringLiteral("/app_tv_v1/Video/video_views_update"), std::move(query));
    } catch (const std::exception& e) {
        kit::print(QString::fromUtf8(e.what()));
        co_return QString();
    }
    co_return QStringLiteral("success");
}
