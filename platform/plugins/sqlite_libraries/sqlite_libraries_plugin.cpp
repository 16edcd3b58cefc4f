#include "plugins/sqlite_libraries/sqlite_libraries_plugin.h"

#include <sqlite3.h>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSqlite, "velmor.sqlite", QtWarningMsg)
}

void SqliteLibrariesPluginRegisterWithRegistrar(VelmorPluginRegistrarRef) {
    // Initialised once here, on the UI thread, before the application opens its first database.
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) {
        qCWarning(lcSqlite) << "SQLite failed to initialise:" << sqlite3_errstr(rc);
        return;
    }
    qCDebug(lcSqlite) << "SQLite" << sqlite3_libversion();
}
