/*
 * Records openings and playback progress in the history table and looks a title's row up again. An
 * opening reads the rows of its vid, narrows them to its kind and then updates the one row,
 * inserts a new one or merges duplicates, in a write that is spawned and not awaited. The lookup
 * and the progress write await the database, and both turn its errors into a console line.
 */
#include "tools/history_tool.h"

#include "db/app_db.h"
#include "kit/console.h"
#include "kit/registry.h"
#include "kit/task.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// A progress write of its own: a failure is only printed.
QCoro::Task<> writeDetached(QCoro::Task<std::optional<bool>> write) {
    // Awaiting inside the try also catches a failure that comes after the write was suspended.
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        kit::print(QStringLiteral("history: %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace

int historyKindCode(const QString& kindName) {
    static const std::pair<const char*, int> codes[] = {
        {"movie", 1},   {"tv", 2},   {"comic", 3},  {"mtv", 5},
        {"tvshow", 10}, {"star", 7}, {"toplam", 8},
    };
    for (const auto& [name, code] : codes) {
        if (kindName == QLatin1String(name)) return code;
    }
    return 0;
}

QCoro::Task<> saveVideo(QDateTime createdAt, std::optional<QString> thumb,
                        std::optional<QString> title, QString kindName, int64_t vid) {
    const int code = historyKindCode(kindName);
    auto db = kit::find<AppDb>();

    std::vector<Video> rows = co_await db->videosByTypeAndId(vid);  // newest first
    // The query matches by vid alone, so rows of other kinds must go before the count below means
    // anything. remove_if keeps the newest-first order, which lets the last branch take back() as
    // the oldest row.
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [code](const Video& v) { return v.type != code; }),
        rows.end());

    if (rows.size() == 1) {
        kit::spawn(db->updateTimeById(rows.front().id, createdAt), "history");
    } else if (rows.empty()) {
        VideosCompanion c;
        c.title = Value<QString>::of(title);
        c.description = Value<QString>::of(QString(QLatin1String("")));
        c.vid = Value<int64_t>::of(vid);
        c.type = Value<int64_t>::of(code);
        c.thumb = Value<QString>::of(thumb);
        c.createdAt = Value<QDateTime>::of(createdAt);
        kit::spawn(db->saveVideo(c), "history");
    } else {
        // Keep the oldest, drop the rest of that vid and kind.
        kit::spawn(db->deleteOldVideoAndUpdateLast(vid, code, rows.back().id, createdAt),
                   "history");
    }
}

QCoro::Task<std::optional<Video>> getVideoInfo(int64_t vid) {
    auto db = kit::find<AppDb>();
    try {
        // The await stays inside the try: returning the bare task would let its error pass this
        // handler. Exceptions other than SqliteError still reach the caller.
        co_return co_await db->titleVideoByVid(vid);
    } catch (const db::SqliteError& e) {
        kit::print(QStringLiteral("history: %1").arg(e.message()));
        co_return std::nullopt;
    }
}

QCoro::Task<> updateVideoProgress(int64_t vid, int64_t lastIndex, int64_t position) {
    auto db = kit::find<AppDb>();
    co_await writeDetached(db->updateMovieViewProgress(vid, lastIndex, position));
}
