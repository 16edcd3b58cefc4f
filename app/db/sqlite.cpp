/*
 * Wraps SQLite's connection and statement handles so that they are released with their owner and
 * failing result codes become SqliteError. A Connection prepares Statements; a Statement is bound,
 * then stepped, and its columns are read while step() has returned true. A Statement borrows the
 * connection's handle for its error texts, so it should not outlive the Connection.
 */
#include "db/sqlite.h"

#include <QFile>

#include <sqlite3.h>

namespace db {

// SQLite keeps only the latest error text per connection, so call this before any other call on
// it. Without a connection the general text for the code is used. A bad parameter number reads
// "bind: column index out of range (25)".
QString describe(sqlite3* connection, int code, const QString& what) {
    const char* detail = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
    return QStringLiteral("%1: %2 (%3)").arg(what, QString::fromUtf8(detail)).arg(code);
}

// The result is ignored: it repeats a failure that step() has already thrown.
void Statement::Finalize::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

Statement::Statement(sqlite3* connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

// Binding has to happen before the first step(), as SQLite rejects it on a statement in progress.
// Returning the statement lets calls be chained.
Statement& Statement::bind(int index, std::optional<int64_t> value) {
    const int rc = value ? sqlite3_bind_int64(statement_.get(), index, sqlite3_int64(*value))
                         : sqlite3_bind_null(statement_.get(), index);
    if (rc != SQLITE_OK) throw SqliteError(describe(connection_, rc, QStringLiteral("bind")));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<QString>& value) {
    if (!value) return bindNull(index);
    const QByteArray utf8 = value->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed on
    // return while the statement runs later.
    const int rc = sqlite3_bind_text64(statement_.get(), index, utf8.constData(),
                                       sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) throw SqliteError(describe(connection_, rc, QStringLiteral("bind")));
    return *this;
}

Statement& Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(statement_.get(), index);
    if (rc != SQLITE_OK) throw SqliteError(describe(connection_, rc, QStringLiteral("bind")));
    return *this;
}

// A locked database ends in the throw as well; there is no retry here.
bool Statement::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqliteError(describe(connection_, rc, QStringLiteral("step")));
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::optional<int64_t> Statement::int64At(int column) const {
    // SQLite would convert NULL to 0, so this test is what keeps a missing number apart from a
    // stored 0.
    if (isNull(column)) return std::nullopt;
    return int64_t(sqlite3_column_int64(statement_.get(), column));
}

std::optional<QString> Statement::textAt(int column) const {
    if (isNull(column)) return std::nullopt;
    // The text must be fetched before the size: this call may convert the value to UTF-8, and the
    // size then counts the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return QString::fromUtf8(text, size);
}

void Connection::Close::operator()(sqlite3* c) const {
    // If a statement is still alive, this form of close defers the release until the last one is
    // finalized.
    sqlite3_close_v2(c);
}

Connection::Connection(const QString& path) {
    // The watch history is the user's own: the file is made readable by its owner only, before
    // SQLite opens it (SQLite would make it by the umask). The journal files SQLite makes beside
    // it take the database file's mode.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile made(path);
    // NewOnly makes the open fail when the file exists, so a database already there is not
    // truncated. A failure to create it is not reported here; the SQLite open below meets the same
    // path.
    if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
        made.close();
    } else if (made.exists() && (made.permissions() &
                                 ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))) {
        // A file made by an earlier version, by the umask.
        made.setPermissions(ownerOnly);
    }
    sqlite3* raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    connection_.reset(raw);  // closed even when the open failed
    if (rc != SQLITE_OK) throw SqliteError(describe(raw, rc, QStringLiteral("open %1").arg(path)));
    // Codes then carry the detailed cause, for example 522 (a short read) in place of the general
    // I/O error 10.
    sqlite3_extended_result_codes(raw, 1);
}

Statement Connection::prepare(const QString& sql) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(connection_.get(), utf8.constData(), int(utf8.size()), &raw, nullptr);
    // Wrapped before the check so that the handle has an owner on both paths; after a failure it
    // is null. Only the first statement in sql is compiled.
    Statement statement(connection_.get(), raw);
    if (rc != SQLITE_OK)
        throw SqliteError(describe(connection_.get(), rc, QStringLiteral("prepare")));
    return statement;
}

void Connection::exec(const QString& sql) {
    const int rc =
        sqlite3_exec(connection_.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(describe(connection_.get(), rc, QStringLiteral("exec")));
}

int64_t Connection::lastInsertId() const {
    return int64_t(sqlite3_last_insert_rowid(connection_.get()));
}

int Connection::changes() const {
    return sqlite3_changes(connection_.get());
}

}  // namespace db
