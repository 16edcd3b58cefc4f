#pragma once
// One row of the watch-history table `videos` (Video) and the insert record with one optional
// value per column (VideosCompanion).

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

struct Video {
    int64_t id = 0;
    std::optional<QString> title = std::nullopt;
    std::optional<QString> description = std::nullopt;
    std::optional<int64_t> vid = std::nullopt;
    std::optional<int64_t> type =
        std::nullopt;  // kind code: 1 movie, 2 tv, 3 comic, 5 mtv, 10 tvshow, 7 star, 8 album
    std::optional<QString> thumb = std::nullopt;
    std::optional<int64_t> lastIndex = std::nullopt;  // index of the episode watched last
    std::optional<int64_t> duration =
        std::nullopt;  // last playback position the native player reported
    std::optional<QDateTime> createdAt = std::nullopt;  // last opening; stored to the whole second

    bool operator==(const Video& other) const;
    bool operator!=(const Video& other) const { return !(*this == other); }

    // "Video(id: 1, title: ..., ..., createdAt: 2024-05-01 10:00:00.000)"; an empty field shows
    // "null".
    QString toString() const;
    // Keyed by the column names; created_at in milliseconds since the epoch; empty fields null.
    nlohmann::ordered_json toJson() const;
};

size_t qHash(const Video& video, size_t seed = 0);

template <>
struct std::hash<Video> {
    size_t operator()(const Video& video) const { return qHash(video); }
};

// One column's value in an insert or update: absent (not written), or present with a value that
// may be empty (written as NULL where the column allows it).
template <class T>
struct Value {
    bool present = false;
    std::optional<T> value = std::nullopt;

    static Value absent() { return {}; }
    static Value of(std::optional<T> v) { return Value{true, std::move(v)}; }
};

struct VideosCompanion {
    Value<int64_t> id;
    Value<QString> title;
    Value<QString> description;
    Value<int64_t> vid;
    Value<int64_t> type;
    Value<QString> thumb;
    Value<int64_t> lastIndex;
    Value<int64_t> duration;
    Value<QDateTime> createdAt;

    // "VideosCompanion(id: Value.absent(), title: Value(abc), ...)".
    QString toString() const;
    // Throws db::SqliteError naming every present column that is empty but may not be (only `id`).
    void checkWritable() const;
};

// The text form of a date-time in rows and records: local time, "yyyy-MM-dd HH:mm:ss.zzz".
QString dateTimeText(const QDateTime& time);
