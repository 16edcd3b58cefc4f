#pragma once
// What every provider test needs: a settings file of its own, the local content service on a
// random loopback port as the origin, and an empty registry.

#include "io_wait.h"

#include "kit/http_client.h"
#include "kit/registry.h"
#include "kit/time.h"
#include "service/content_service.h"
#include "services/settings_store.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <memory>
#include <optional>

namespace fixture {

inline void useOrigin(const QString& origin) {
    qputenv("VELMOR_API_BASE", origin.toUtf8());
}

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

// Runs a task to its end on a nested event loop, passing its exception on (QCoro::waitFor
// would wait for ever on a task that throws).
template <class T>
T run(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto body = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> running = body();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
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

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace fixture
