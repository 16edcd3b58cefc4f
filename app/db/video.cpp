/*
 * Compares, hashes and prints history rows, converts them to JSON and checks an insert record
 * before it is written. Overloads chosen by field type deal with empty values, so the public
 * methods only list the fields. Equality and hashing must cover the same fields and treat times
 * alike, or equal rows would land in different hash buckets.
 */
#include "db/video.h"

#include "db/sqlite.h"

#include <QHashFunctions>
#include <QStringList>

namespace {

QString textOf(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("null");
}
QString textOf(const std::optional<int64_t>& v) {
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString textOf(const std::optional<QDateTime>& v) {
    return v ? dateTimeText(*v) : QStringLiteral("null");
}

// Keeps three cases apart: absent gives "Value.absent()", present but empty gives "Value(null)",
// and a present 5 gives "Value(5)".
template <class T>
QString valueText(const Value<T>& v) {
    if (!v.present) return QStringLiteral("Value.absent()");
    return QStringLiteral("Value(") + textOf(v.value) + QLatin1Char(')');
}

// The JSON library has no conversion for QString, so text goes through a UTF-8 std::string. The
// compile-time branch keeps the other return from being compiled for that type.
template <class T>
nlohmann::ordered_json jsonOf(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>) {
        return v->toStdString();
    } else {
        return *v;
    }
}

// The hash so far comes in as the seed, which makes the result depend on all fields before this
// one. An empty field hashes -1 in place of a value.
size_t hashOf(const std::optional<QString>& v, size_t seed) {
    return v ? qHash(*v, seed) : qHash(-1, seed);
}
size_t hashOf(const std::optional<int64_t>& v, size_t seed) {
    // The seed is altered for the empty case because an empty number could otherwise hash like a
    // stored -1.
    return v ? qHash(qint64(*v), seed) : qHash(-1, seed ^ 0x9e3779b9u);
}
size_t hashOf(const std::optional<QDateTime>& v, size_t seed) {
    return v ? qHash(v->toMSecsSinceEpoch(), seed) : qHash(-1, seed ^ 0x85ebca6bu);
}

// Same instant or both empty; QDateTime compares instants, not zones.
bool sameTime(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    // After this test both are empty or both are set, so checking a alone is enough before reading
    // the two. Times compare to the millisecond, finer than the database stores.
    if (a.has_value() != b.has_value()) return false;
    return !a || a->toMSecsSinceEpoch() == b->toMSecsSinceEpoch();
}

}  // namespace

QString dateTimeText(const QDateTime& time) {
    // The same instant prints differently under another time zone setting, so this text suits
    // display better than comparison.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool Video::operator==(const Video& o) const {
    return id == o.id && title == o.title && description == o.description && vid == o.vid &&
           type == o.type && thumb == o.thumb && lastIndex == o.lastIndex &&
           duration == o.duration && sameTime(createdAt, o.createdAt);
}

// Chaining makes the order count: swapping the values of title and description normally changes
// the hash. A field added to operator== may be added here too, but one left out of operator== must
// not be.
size_t qHash(const Video& v, size_t seed) {
    size_t h = qHash(qint64(v.id), seed);
    h = hashOf(v.title, h);
    h = hashOf(v.description, h);
    h = hashOf(v.vid, h);
    h = hashOf(v.type, h);
    h = hashOf(v.thumb, h);
    h = hashOf(v.lastIndex, h);
    h = hashOf(v.duration, h);
    return hashOf(v.createdAt, h);
}

// The labels follow the member names, such as lastIndex, whereas toJson uses the column names,
// such as last_index.
QString Video::toString() const {
    const QStringList parts{
        QStringLiteral("id: ") + QString::number(id),
        QStringLiteral("title: ") + textOf(title),
        QStringLiteral("description: ") + textOf(description),
        QStringLiteral("vid: ") + textOf(vid),
        QStringLiteral("type: ") + textOf(type),
        QStringLiteral("thumb: ") + textOf(thumb),
        QStringLiteral("lastIndex: ") + textOf(lastIndex),
        QStringLiteral("duration: ") + textOf(duration),
        QStringLiteral("createdAt: ") + textOf(createdAt),
    };
    return QStringLiteral("Video(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

nlohmann::ordered_json Video::toJson() const {
    // This JSON type keeps insertion order, so the assignments below fix the order of the keys in
    // the output.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["title"] = jsonOf(title);
    j["description"] = jsonOf(description);
    j["vid"] = jsonOf(vid);
    j["type"] = jsonOf(type);
    j["thumb"] = jsonOf(thumb);
    j["last_index"] = jsonOf(lastIndex);
    j["duration"] = jsonOf(duration);
    // Milliseconds here, but seconds in the table: a stored 1714557600 appears as 1714557600000.
    j["created_at"] = createdAt ? nlohmann::ordered_json(int64_t(createdAt->toMSecsSinceEpoch()))
                                : nlohmann::ordered_json(nullptr);
    return j;
}

QString VideosCompanion::toString() const {
    const QStringList parts{
        QStringLiteral("id: ") + valueText(id),
        QStringLiteral("title: ") + valueText(title),
        QStringLiteral("description: ") + valueText(description),
        QStringLiteral("vid: ") + valueText(vid),
        QStringLiteral("type: ") + valueText(type),
        QStringLiteral("thumb: ") + valueText(thumb),
        QStringLiteral("lastIndex: ") + valueText(lastIndex),
        QStringLiteral("duration: ") + valueText(duration),
        QStringLiteral("createdAt: ") + valueText(createdAt),
    };
    return QStringLiteral("VideosCompanion(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// saveVideo calls this before building its statement. An absent id passes; one that is present but
// empty is refused here, whereas SQLite itself would take a NULL id as a request to assign one.
void VideosCompanion::checkWritable() const {
    QStringList refused;
    // `id` is the only column declared NOT NULL; SQLite assigns it when it is absent.
    if (id.present && !id.value) {
        refused << QStringLiteral(
            "id: This column is not nullable and doesn't have a default value. "
            "Null fields thus can't be inserted.");
    }
    // Refusals are collected first and thrown together, so one error can name them all.
    if (!refused.isEmpty()) {
        throw db::SqliteError(QStringLiteral("Invalid data for videos: ") +
                              refused.join(QStringLiteral("; ")));
    }
}
