#pragma once
// A thin owning layer over the SQLite C interface: one RAII handle per connection and per
// statement, values only ever bound as parameters, every failure thrown as SqliteError.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteError : public std::runtime_error {
  public:
    explicit SqliteError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class Statement {
  public:
    Statement(sqlite3* connection, sqlite3_stmt* statement);

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::optional<int64_t> value);
    Statement& bind(int index, const std::optional<QString>& value);
    Statement& bindNull(int index);

    // True while a row is available; false when the statement is done.
    bool step();
    // Runs to completion (statements without rows).
    void run();

    bool isNull(int column) const;
    std::optional<int64_t> int64At(int column) const;
    std::optional<QString> textAt(int column) const;

  private:
    struct Finalize {
        void operator()(sqlite3_stmt* s) const;
    };
    sqlite3* connection_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

class Connection {
  public:
    // Opens (creating when missing) the database file. Throws on failure.
    explicit Connection(const QString& path);

    Statement prepare(const QString& sql);
    void exec(const QString& sql);  // statements without parameters or rows
    int64_t lastInsertId() const;
    int changes() const;

    sqlite3* handle() const { return connection_.get(); }

  private:
    struct Close {
        void operator()(sqlite3* c) const;
    };
    std::unique_ptr<sqlite3, Close> connection_;
};

// The error text of the connection's last failure, with the operation it belongs to.
QString describe(sqlite3* connection, int code, const QString& what);

}  // namespace db
