#pragma once
// The watch-history database: one SQLite connection for the run over the table `videos` of
// "db.sqlite" in the documents directory.
//
// The file is opened at the first statement. A new file gets the table and schema version 1; a
// file of version 1 opens as it is; any other version (or a file that is no database) fails the
// open, and every statement of the run then fails with db::SqliteError. Operations are tasks to
// their callers but run synchronously on the UI thread, one after another in the order issued.
// They never wait for the disk to sync: the file keeps a write-ahead log, and a thread of its own
// moves the log back into the file after each commit.

#include "db/sqlite.h"
#include "db/video.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace db {
class Checkpointer;
}

class AppDb {
  public:
    static constexpr int schemaVersion = 1;
    static constexpr int starKind = 7;
    static constexpr int albumKind = 8;

    // An empty path means "db.sqlite" in the documents directory, resolved at the first statement.
    explicit AppDb(QString filePath = {});
    ~AppDb();
    AppDb(const AppDb&) = delete;
    AppDb& operator=(const AppDb&) = delete;

    // The row of that vid with the lowest id, of any kind.
    QCoro::Task<std::optional<Video>> videosById(int64_t vid);
    // Every row of that vid (any kind), newest first.
    QCoro::Task<std::vector<Video>> videosByTypeAndId(int64_t vid);
    QCoro::Task<std::vector<Video>> videosByType(int64_t type);
    QCoro::Task<std::vector<Video>> allVideos();
    // Inserts the present columns; the new row's id.
    QCoro::Task<int64_t> saveVideo(VideosCompanion companion);

    // Sets created_at of the row videosById(vid) finds. True when a row changed; empty when the
    // vid has no row.
    QCoro::Task<std::optional<bool>> updateItem(int64_t vid, QDateTime time);
    // The title row of that vid (see titleVideoByVid) gets lastIndex, and duration when position
    // is above 0. As updateItem for the result.
    QCoro::Task<std::optional<bool>> updateMovieViewProgress(int64_t vid, int64_t lastIndex,
                                                             int64_t position);
    // Deletes the other rows of that vid and kind, then refreshes created_at of the kept row.
    QCoro::Task<std::optional<bool>> deleteOldVideoAndUpdateLast(int64_t vid, int64_t type,
                                                                 int64_t idToKeep, QDateTime time);

    // A star and an album share the id space of titles but are other things: the row of a title
    // is the one of that vid whose kind is neither star nor album, lowest id first.
    QCoro::Task<std::optional<Video>> titleVideoByVid(int64_t vid);
    // Sets created_at of the row with that id. As updateItem for the result.
    QCoro::Task<std::optional<bool>> updateTimeById(int64_t id, QDateTime time);

    // The file's user version (opens the database). Throws as every statement does.
    int storedSchemaVersion();
    QString filePath() const;

    // Until the checkpoints that the commits so far asked for have run (tests).
    void waitForCheckpoints();
    int checkpointsDone();

  private:
    db::Connection& connection();
    // False when the file system cannot keep the log (the journal then syncs at each commit).
    bool useWriteAheadLog(db::Connection& c);
    std::vector<Video> query(const QString& where, const std::vector<int64_t>& args);
    std::optional<Video> rowById(int64_t id);
    bool writeBack(const Video& row);

    QString path_;
    std::unique_ptr<db::Checkpointer> checkpointer_;
    std::unique_ptr<db::Connection> connection_;
    std::optional<QString> openError_;  // latched: the run keeps failing once the open failed
};
