#include "plugins/sqlite_libraries/sqlite_libraries_plugin.h"

#include <sqlite3.h>
#include <QLibrary>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSqlite, "velmor.sqlite", QtWarningMsg)
}

void SqliteLibrariesPluginRegisterWithRegistrar(VelmorPluginRegistrarRef) {
    // The library is the application program's (it links it); the host only finds it by name, so
    // that the host's own start, before the program, maps nothing of it. The engine has loaded
    // the program, and SQLite with it, by the time plugins are registered.
    QLibrary library(QStringLiteral("sqlite3"), 0);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    auto initialize =
        reinterpret_cast<decltype(&sqlite3_initialize)>(library.resolve("sqlite3_initialize"));
    auto errstr = reinterpret_cast<decltype(&sqlite3_errstr)>(library.resolve("sqlite3_errstr"));
    auto libversion =
        reinterpret_cast<decltype(&sqlite3_libversion)>(library.resolve("sqlite3_libversion"));
    if (!initialize || !errstr || !libversion) {
        qCWarning(lcSqlite).noquote() << "SQLite cannot be loaded:" << library.errorString();
        return;
    }
    // Initialised once here, on the UI thread, before the application opens its first database.
    const int rc = initialize();
    if (rc != SQLITE_OK) {
        qCWarning(lcSqlite) << "SQLite failed to initialise:" << errstr(rc);
        return;
    }
    qCDebug(lcSqlite) << "SQLite" << libversion();
}
