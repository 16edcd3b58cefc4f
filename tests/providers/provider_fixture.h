#pragma once
// What every provider test needs: a settings file of its own, the local content service on a
// random loopback port as the origin, and an empty registry.

#include "kit/http_client.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "service/content_service.h"
#include "services/settings_store.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace fixture {

inline void useOrigin(const QString& origin) { qputenv("VELMOR_API_BASE", origin.toUtf8()); }

// Opens a fresh settings store in `dir` (the token key lands in Qt's test-mode config folder).
inline void freshSettings(const QTemporaryDir& dir) {
    QStandardPaths::setTestModeEnabled(true);
    services::SettingsStore::instance().init(dir.filePath(QStringLiteral("settings.json")));
    for (const char* key : {"auth", "lang", "isLogin", "isVip", "sign", "sign_writed_time"})
        services::SettingsStore::instance().remove(QString::fromLatin1(key));
}

inline void setSetting(const char* key, const QVariant& value) {
    services::SettingsStore::instance().setValue(QString::fromLatin1(key), value);
}

inline std::optional<QString> setting(const char* key) {
    return services::SettingsStore::instance().text(QString::fromLatin1(key));
}

// Runs a task to its end on a nested event loop.
template <class T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The service, started once per test case object.
struct Service {
    std::unique_ptr<service::ContentService> service;
    void start() {
        service = std::make_unique<service::ContentService>();
        QVERIFY(service->start() > 0);
        useOrigin(QString::fromStdString(service->origin()));
    }
    service::ContentService* operator->() const { return service.get(); }
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace fixture
