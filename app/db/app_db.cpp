/*
 * Keeps the watch history in a table of videos through one SQLite connection that is opened on
 * first use. Reads and writes go through connection(), which checks the schema version, chooses
 * the journal mode, creates the table in a new file and hooks commits to the checkpointer; after a
 * failed open it throws the same error again. Selects share query(), which turns result rows into
 * Video values. The updates read a whole row, change fields in memory and write the row back by
 * id, so they rely on operations running one after another.
 */
#include "db/app_db.h"

#include "db/checkpointer.h"

#include "kit/console.h"
#include "services/paths.h"

#include <QDir>
#include <QStringList>

#include <sqlite3.h>

namespace {

// The order is a contract with rowOf, which reads by position: 0 is id, 8 is created_at. Change
// both together.
const QString Columns = QStringLiteral(
    "\"id\", \"title\", \"description\", \"vid\", \"type\", \"thumb\", \"last_index\", "
    "\"duration\", \"created_at\"");

// AUTOINCREMENT keeps the id of a deleted row from being handed out again, so an id held by a
// caller cannot come to mean another row.
const QString CreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"videos\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"title\" TEXT, \"description\" TEXT, \"vid\" INTEGER, \"type\" INTEGER, \"thumb\" TEXT, "
    "\"last_index\" INTEGER, \"duration\" INTEGER, \"created_at\" INTEGER);");

// An empty time stays empty and is bound as NULL. For example 1999 ms gives 1, and -1500 ms gives
// -1.
std::optional<int64_t> secondsOf(const std::optional<QDateTime>& time) {
    if (!time) return std::nullopt;
    // Whole seconds, the fraction dropped (toward zero, also before 1970).
    return int64_t(time->toMSecsSinceEpoch() / 1000);
}

Video rowOf(const db::Statement& s) {
    Video v;
    // The column is NOT NULL, so the fallback 0 does not arise for rows of this table.
    v.id = s.int64At(0).value_or(0);
    v.title = s.textAt(1);
    v.description = s.textAt(2);
    v.vid = s.int64At(3);
    v.type = s.int64At(4);
    v.thumb = s.textAt(5);
    v.lastIndex = s.int64At(6);
    v.duration = s.int64At(7);
    // The column holds whole seconds, so a time saved as 10:00:00.750 comes back as 10:00:00.000
    // and no longer compares equal to the original.
    if (const auto secs = s.int64At(8)) v.createdAt = QDateTime::fromSecsSinceEpoch(*secs);
    return v;
}

}  // namespace

AppDb::AppDb(QString filePath) : path_(std::move(filePath)) {}

// The commit hook holds a bare pointer to the checkpointer, so the connection that can fire it has
// to go first.
AppDb::~AppDb() {
    // The writing connection closes first, without a checkpoint of its own; the checkpointer's,
    // the last one, then copies back what is left on its thread.
    connection_.reset();
    checkpointer_.reset();
}

// Before the first open this computes the default; connection() then stores the result in path_,
// which fixes the file for the rest of the run.
QString AppDb::filePath() const {
    if (!path_.isEmpty()) return path_;
    return QDir(services::paths::documentsDir()).filePath(QStringLiteral("db.sqlite"));
}

// The new connection stays in a local until every step has succeeded. If one throws, the local
// closes the file and connection_ remains empty.
db::Connection& AppDb::connection() {
    if (connection_) return *connection_;
    // Throws a new error with the stored text and does not touch the file again.
    if (openError_) throw db::SqliteError(*openError_);
    try {
        if (path_.isEmpty()) path_ = filePath();
        auto c = std::make_unique<db::Connection>(path_);
        int64_t version = 0;
        {
            // The inner scope finalizes this statement before the journal mode is changed, since
            // SQLite refuses to switch to the log while a read is still open.
            auto read = c->prepare(QStringLiteral("PRAGMA user_version;"));
            version = read.step() ? read.int64At(0).value_or(0) : 0;
        }
        // A file that never had its version set reports 0 and counts as new. The test comes before
        // anything is written, so a file of version 2, say, is refused unchanged.
        if (version != 0 && version != schemaVersion) {
            throw db::SqliteError(
                QStringLiteral("%1 has schema version %2; this program reads version %3 only")
                    .arg(path_)
                    .arg(version)
                    .arg(schemaVersion));
        }
        // Has to precede BEGIN, because the journal mode cannot be switched to the log inside a
        // transaction.
        const bool logged = useWriteAheadLog(*c);
        if (version == 0) {
            // Table and version number commit together, so a failure between them cannot leave a
            // file marked version 1 without its table.
            c->exec(QStringLiteral("BEGIN IMMEDIATE;"));
            try {
                c->exec(CreateTable);
                c->exec(QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
                c->exec(QStringLiteral("COMMIT;"));
            } catch (...) {
                // SQLite may already have ended the transaction by itself, in which case ROLLBACK
                // fails. That second error is dropped so that the rethrow below carries the
                // original one.
                try {
                    c->exec(QStringLiteral("ROLLBACK;"));
                } catch (const db::SqliteError&) {
                }
                throw;
            }
        }
        if (logged) {
            checkpointer_ = std::make_unique<db::Checkpointer>(path_);
            // SQLite keeps one hook per connection, and sqlite3_wal_autocheckpoint sets the same
            // one. Its call in useWriteAheadLog therefore has to come earlier, or it would remove
            // this hook. Installed after the schema commit, the hook first fires at the next
            // commit.
            sqlite3_wal_hook(
                c->handle(),
                [](void* checkpointer, sqlite3*, const char*, int) {
                    // Runs inside the committing call, on its thread. request() sets a flag,
                    // starts the thread if there is none, and returns without waiting for the
                    // checkpoint.
                    static_cast<db::Checkpointer*>(checkpointer)->request();
                    return SQLITE_OK;
                },
                checkpointer_.get());
        }
        connection_ = std::move(c);
        return *connection_;
    } catch (const db::SqliteError& e) {
        openError_ = e.message();
        throw;
    }
}

bool AppDb::useWriteAheadLog(db::Connection& c) {
    // The statements run on the UI thread and must never wait for the disk. A commit appends to
    // the log and a crash of the program loses nothing; it is the checkpointer, on its own
    // thread, that syncs (the log before copying it back, then the file). This connection makes
    // no sync at all: not at a commit, not at a checkpoint (it runs none, not even at its close),
    // and not when it starts the log afresh, which "normal" would sync here.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF;"));
    QString got;
    {
        auto mode = c.prepare(QStringLiteral("PRAGMA journal_mode = WAL;"));
        got = mode.step() ? mode.textAt(0).value_or(QString()) : QString();
    }
    if (got.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // A file system without the shared memory the log needs: the history still works, with
        // a journal whose commits sync, as without the log.
        c.exec(QStringLiteral("PRAGMA synchronous = FULL;"));
        kit::print(QStringLiteral("history: %1 cannot keep a write-ahead log").arg(path_));
        return false;
    }
    // These two calls turn off the checkpoints SQLite would run unasked: the one after a commit
    // once the log has grown long enough, and the one when the last connection closes.
    sqlite3_wal_autocheckpoint(c.handle(), 0);
    sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
}

// Blocks the calling thread. Returns at once when there is no checkpointer, that is, before the
// first open or when the file keeps no log.
void AppDb::waitForCheckpoints() {
    if (checkpointer_) checkpointer_->drain();
}

int AppDb::checkpointsDone() {
    return checkpointer_ ? checkpointer_->completed() : 0;
}

// The tail goes into the SQL as text, so it must be a literal from this code; values belong in
// args, where args[0] is bound to ?1, args[1] to ?2 and so on.
std::vector<Video> AppDb::query(const QString& tail, const std::vector<int64_t>& args) {
    auto s =
        connection().prepare(QStringLiteral("SELECT %1 FROM \"videos\" %2;").arg(Columns, tail));
    for (size_t i = 0; i < args.size(); ++i) s.bind(int(i + 1), std::optional<int64_t>(args[i]));
    std::vector<Video> rows;
    while (s.step()) rows.push_back(rowOf(s));
    return rows;
}

std::optional<Video> AppDb::rowById(int64_t id) {
    auto rows = query(QStringLiteral("WHERE \"id\" = ?1"), {id});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Overwrites every column except id, so the row passed in must be a complete one just read. A
// partly filled Video would set the remaining columns to NULL.
bool AppDb::writeBack(const Video& row) {
    auto s = connection().prepare(QStringLiteral(
        "UPDATE \"videos\" SET \"title\" = ?1, \"description\" = ?2, \"vid\" = ?3, \"type\" = ?4, "
        "\"thumb\" = ?5, \"last_index\" = ?6, \"duration\" = ?7, \"created_at\" = ?8 WHERE \"id\" "
        "= ?9;"));
    s.bind(1, row.title)
        .bind(2, row.description)
        .bind(3, row.vid)
        .bind(4, row.type)
        .bind(5, row.thumb)
        .bind(6, row.lastIndex)
        .bind(7, row.duration)
        .bind(8, secondsOf(row.createdAt))
        .bind(9, std::optional<int64_t>(row.id));
    s.run();
    // The count belongs to the latest write on this connection and must be read before another
    // one. SQLite counts a matched row even if its values stay the same, so false means that no
    // row has this id.
    return connection().changes() > 0;
}

QCoro::Task<std::optional<Video>> AppDb::videosById(int64_t vid) {
    // Lowest id first, as a scan of the table meets them.
    auto rows = query(QStringLiteral("WHERE \"vid\" = ?1 ORDER BY \"id\" LIMIT 1"), {vid});
    if (rows.empty()) co_return std::nullopt;
    co_return rows.front();
}

// Filters by vid alone. SQLite sorts NULL below all numbers, so in this descending order rows
// without created_at come last.
QCoro::Task<std::vector<Video>> AppDb::videosByTypeAndId(int64_t vid) {
    co_return query(QStringLiteral("WHERE \"vid\" = ?1 ORDER BY \"created_at\" DESC"), {vid});
}

QCoro::Task<std::vector<Video>> AppDb::videosByType(int64_t type) {
    co_return query(QStringLiteral("WHERE \"type\" = ?1 ORDER BY \"created_at\" DESC"), {type});
}

QCoro::Task<std::vector<Video>> AppDb::allVideos() {
    co_return query(QStringLiteral("ORDER BY \"created_at\" DESC"), {});
}

// The NULL test is needed because NULL NOT IN (7, 8) yields NULL, which WHERE treats as no match.
// With rows of one vid as id 1 type 7, id 2 type NULL and id 3 type 2, the result is id 2.
QCoro::Task<std::optional<Video>> AppDb::titleVideoByVid(int64_t vid) {
    auto rows = query(
        QStringLiteral("WHERE \"vid\" = ?1 AND (\"type\" IS NULL OR \"type\" NOT IN (?2, ?3)) "
                       "ORDER BY \"id\" LIMIT 1"),
        {vid, starKind, albumKind});
    if (rows.empty()) co_return std::nullopt;
    co_return rows.front();
}

QCoro::Task<int64_t> AppDb::saveVideo(VideosCompanion c) {
    // Checked before connection(), so a refused record does not even open the file.
    c.checkWritable();
    QStringList names;
    QStringList params;
    auto& conn = connection();
    // isText tells which field to bind; it cannot be read off the fields, as both are empty for a
    // NULL.
    struct Bind {
        std::optional<int64_t> number;
        std::optional<QString> text;
        bool isText = false;
    };
    std::vector<Bind> binds;
    // Names and binds grow in step, so the nth name belongs to parameter ?n. With only title and
    // vid present, the statement lists "title", "vid" and the values ?1, ?2.
    auto addNumber = [&](const char* name, const Value<int64_t>& v) {
        if (!v.present) return;
        names << QStringLiteral("\"%1\"").arg(QLatin1String(name));
        binds.push_back({v.value, std::nullopt, false});
    };
    auto addText = [&](const char* name, const Value<QString>& v) {
        if (!v.present) return;
        names << QStringLiteral("\"%1\"").arg(QLatin1String(name));
        binds.push_back({std::nullopt, v.value, true});
    };
    addNumber("id", c.id);
    addText("title", c.title);
    addText("description", c.description);
    addNumber("vid", c.vid);
    addNumber("type", c.type);
    addText("thumb", c.thumb);
    addNumber("last_index", c.lastIndex);
    addNumber("duration", c.duration);
    if (c.createdAt.present) {
        names << QStringLiteral("\"created_at\"");
        binds.push_back({secondsOf(c.createdAt.value), std::nullopt, false});
    }
    for (size_t i = 0; i < binds.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);

    // SQLite does not accept an empty column list, so a record with no present column needs this
    // form.
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO \"videos\" DEFAULT VALUES;")
                                        : QStringLiteral("INSERT INTO \"videos\" (%1) VALUES (%2);")
                                              .arg(names.join(QStringLiteral(", ")),
                                                   params.join(QStringLiteral(", ")));
    auto s = conn.prepare(sql);
    for (size_t i = 0; i < binds.size(); ++i) {
        if (binds[i].isText) {
            s.bind(int(i + 1), binds[i].text);
        } else {
            s.bind(int(i + 1), binds[i].number);
        }
    }
    s.run();
    // The id column is an alias of SQLite's rowid, so the last rowid inserted on this connection
    // is the new row's id.
    co_return conn.lastInsertId();
}

QCoro::Task<std::optional<bool>> AppDb::updateItem(int64_t vid, QDateTime time) {
    // The awaited task has already run to its end when it is returned, so the coroutine goes on
    // without passing through the event loop.
    auto row = co_await videosById(vid);
    if (!row) co_return std::nullopt;
    row->createdAt = time;
    co_return writeBack(*row);
}

QCoro::Task<std::optional<bool>> AppDb::updateTimeById(int64_t id, QDateTime time) {
    auto row = rowById(id);
    if (!row) co_return std::nullopt;
    row->createdAt = time;
    co_return writeBack(*row);
}

QCoro::Task<std::optional<bool>> AppDb::updateMovieViewProgress(int64_t vid, int64_t lastIndex,
                                                                int64_t position) {
    // Progress belongs to a title: a star or album sharing its id must not take it.
    auto row = co_await titleVideoByVid(vid);
    if (!row) co_return std::nullopt;
    // Overwritten on every call, unlike duration: lastIndex 4 with position 0 stores 4 and leaves
    // duration alone.
    row->lastIndex = lastIndex;
    if (position > 0) row->duration = position;  // 0 or less keeps the stored position
    co_return writeBack(*row);
}

QCoro::Task<std::optional<bool>> AppDb::deleteOldVideoAndUpdateLast(int64_t vid, int64_t type,
                                                                    int64_t idToKeep,
                                                                    QDateTime time) {
    kit::print(QStringLiteral("%1 --- %2 --- %3").arg(vid).arg(type).arg(idToKeep));
    // With ids 1, 4 and 9 sharing vid and type and idToKeep 9, rows 1 and 4 go. Rows whose type is
    // NULL stay, as NULL equals nothing. The delete commits on its own, before the update.
    auto s = connection().prepare(QStringLiteral(
        "DELETE FROM \"videos\" WHERE \"vid\" = ?1 AND \"type\" = ?2 AND \"id\" != ?3;"));
    s.bind(1, std::optional<int64_t>(vid))
        .bind(2, std::optional<int64_t>(type))
        .bind(3, std::optional<int64_t>(idToKeep));
    s.run();
    kit::print(QStringLiteral("deleteing---"));
    // The row kept is the one refreshed, not merely the first of that vid (another kind may own
    // it).
    co_return co_await updateTimeById(idToKeep, time);
}

int AppDb::storedSchemaVersion() {
    auto s = connection().prepare(QStringLiteral("PRAGMA user_version;"));
    return s.step() ? int(s.int64At(0).value_or(0)) : 0;
}
