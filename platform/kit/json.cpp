#include "kit/json.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_set>

namespace kit::json {

namespace {

bool isInt64(const Json& v) {
    if (!v.is_number_integer()) return false;
    // Positive numbers are stored unsigned; past INT64_MAX there is no int64 to give, and
    // wrapping would turn a huge id into a negative one.
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return true;
}

bool parseIndex(std::string_view step, std::size_t& index) {
    if (step.empty() || step.size() > 18) return false;
    std::size_t n = 0;
    for (char c : step) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    index = n;
    return true;
}

std::string joinPath(std::string front, const std::string& rest) {
    if (rest.empty()) return front;
    if (rest.front() != '[') front += '.';
    return front + rest;
}

}  // namespace

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return "integer";
        case Kind::Real:
            return "real number";
        case Kind::Number:
            return "number";
        case Kind::Text:
            return "text";
        case Kind::Bool:
            return "true/false";
        case Kind::Object:
            return "object";
        case Kind::Array:
            return "array";
        case Kind::Any:
            return "any value";
    }
    return "?";
}

const char* kindNameOf(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "true/false";
    if (v.is_number_integer()) return isInt64(v) ? "integer" : "integer beyond int64";
    if (v.is_number_float()) return "real number";
    if (v.is_string()) return "text";
    if (v.is_array()) return "array";
    if (v.is_object()) return "object";
    return "invalid value";
}

bool hasKind(const Json& v, Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return isInt64(v);
        case Kind::Real:
            return v.is_number_float();
        case Kind::Number:
            return v.is_number();
        case Kind::Text:
            return v.is_string();
        case Kind::Bool:
            return v.is_boolean();
        case Kind::Object:
            return v.is_object();
        case Kind::Array:
            return v.is_array();
        case Kind::Any:
            return !v.is_null() && !v.is_discarded();
    }
    return false;
}

ParseError::ParseError(std::string path, std::string reason)
    : std::runtime_error(reason), path_(std::move(path)), reason_(std::move(reason)) {
    rebuild();
}

ParseError& ParseError::within(std::string_view key) {
    path_ = joinPath(std::string(key), path_);
    rebuild();
    return *this;
}

ParseError& ParseError::withinIndex(std::size_t index) {
    path_ = joinPath("[" + std::to_string(index) + "]", path_);
    rebuild();
    return *this;
}

void ParseError::rebuild() {
    what_ = path_.empty() ? reason_ : path_ + ": " + reason_;
}

Checked<const Json*> at(const Json& root, std::string_view path, Kind kind) {
    const Json* cur = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const std::string_view step = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (cur->is_null()) return Checked<const Json*>::missing();
        if (cur->is_object()) {
            auto it = cur->find(step);
            if (it == cur->end()) return Checked<const Json*>::missing();
            cur = &*it;
        } else if (cur->is_array()) {
            std::size_t index = 0;
            if (!parseIndex(step, index)) return Checked<const Json*>::wrongKind();
            if (index >= cur->size()) return Checked<const Json*>::missing();
            cur = &(*cur)[index];
        } else {
            return Checked<const Json*>::wrongKind();
        }
    }
    if (cur->is_null()) return Checked<const Json*>::missing();
    if (!hasKind(*cur, kind)) return Checked<const Json*>::wrongKind();
    return Checked<const Json*>::of(cur);
}

namespace {
template <class T, class Get>
Checked<T> typed(const Json& root, std::string_view path, Kind kind, Get get) {
    auto v = at(root, path, kind);
    if (v.isMissing()) return Checked<T>::missing();
    if (v.isWrongKind()) return Checked<T>::wrongKind();
    return Checked<T>::of(get(**v));
}

qint64 int64Of(const Json& v) {
    if (v.is_number_unsigned()) return static_cast<qint64>(v.get<std::uint64_t>());
    return v.get<std::int64_t>();
}
}  // namespace

Checked<qint64> integer(const Json& root, std::string_view path) {
    return typed<qint64>(root, path, Kind::Integer, int64Of);
}

Checked<double> number(const Json& root, std::string_view path) {
    return typed<double>(root, path, Kind::Number, [](const Json& v) { return v.get<double>(); });
}

Checked<QString> text(const Json& root, std::string_view path) {
    return typed<QString>(root, path, Kind::Text, [](const Json& v) {
        return QString::fromStdString(v.get_ref<const std::string&>());
    });
}

Checked<bool> boolean(const Json& root, std::string_view path) {
    return typed<bool>(root, path, Kind::Bool, [](const Json& v) { return v.get<bool>(); });
}

// --- Decoding ---

namespace {

// Finds a key among those an object already holds. A small object is searched key by key; from
// kIndexedFrom keys on, the object gets a hash table of its entries' places, so that reading an
// object costs in proportion to its size. The table holds places, not keys: the entries move when
// the object grows, their places do not. The hash is Qt's seeded one, so a body cannot be built
// to make every key collide.
class KeyIndex {
  public:
    static constexpr std::size_t kIndexedFrom = 16;

    explicit KeyIndex(Json::object_t& object) : object_(object) {}

    // The place of `key` in the object: the one it already has, else a new entry (null) at the
    // end. The key is taken only for a new entry.
    std::size_t placeOf(Json::string_t& key) {
        Entries& entries = object_;
        if (!table_) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == key) return i;
            entries.emplace_back(std::move(key), Json());
            if (entries.size() >= kIndexedFrom) {
                table_.emplace(entries.size() * 2, Hash{&entries}, Same{&entries});
                for (std::size_t i = 0; i < entries.size(); ++i) table_->insert(i);
            }
            return entries.size() - 1;
        }
        entries.emplace_back(std::move(key), Json());
        const auto [it, added] = table_->insert(entries.size() - 1);
        if (!added) entries.pop_back();
        return *it;
    }

  private:
    // ordered_map is a vector of pairs; its own lookups are the linear walks avoided here.
    using Entries = std::vector<std::pair<const Json::string_t, Json>>;
    static_assert(std::is_base_of_v<Entries, Json::object_t>);

    struct Hash {
        const Entries* entries;
        std::size_t operator()(std::size_t i) const {
            const std::string& k = (*entries)[i].first;
            return qHash(QByteArrayView(k.data(), qsizetype(k.size())), QHashSeed::globalSeed());
        }
    };
    struct Same {
        const Entries* entries;
        bool operator()(std::size_t a, std::size_t b) const {
            return (*entries)[a].first == (*entries)[b].first;
        }
    };

    Json::object_t& object_;
    std::optional<std::unordered_set<std::size_t, Hash, Same>> table_;
};

// Builds the value while the parser reads, so that an object of too many keys is refused before
// the rest of it is read. A key that comes again keeps its first place and takes the last value,
// as an assignment by key would. A refusal or a fault leaves a short message that names only a
// position: the parser's own messages quote the body, which may carry a token.
struct Builder {
    explicit Builder(Json& root) : root(root) {}

    // One open container: arrays have no keys and no index.
    struct Open {
        Json* value;
        std::size_t keys = 0;
        std::optional<KeyIndex> index;
    };

    Json& root;
    std::vector<Open> stack;
    Json* slot = nullptr;  // where the value after a key goes
    std::string refusal;

    bool place(Json value) {
        if (stack.empty()) {
            root = std::move(value);
            return true;
        }
        Json& top = *stack.back().value;
        if (top.is_array()) {
            top.push_back(std::move(value));
        } else {
            *slot = std::move(value);
        }
        return true;
    }
    Json* placeContainer(Json value) {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *stack.back().value;
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *slot = std::move(value);
        return slot;
    }

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return place(Json(v)); }
    bool string(Json::string_t& v) { return place(Json(std::move(v))); }
    bool binary(Json::binary_t&) {
        refusal = "not valid JSON";
        return false;
    }
    bool start_object(std::size_t) {
        Json* object = placeContainer(Json::object());
        stack.push_back({object, 0, std::nullopt});
        stack.back().index.emplace(object->get_ref<Json::object_t&>());
        return true;
    }
    bool key(Json::string_t& k) {
        Open& top = stack.back();
        if (++top.keys > std::size_t(kMaxKeys)) {
            refusal = "an object of more than " + std::to_string(kMaxKeys) + " keys";
            return false;
        }
        // The place first: a new entry may move the object's entries.
        const std::size_t place = top.index->placeOf(k);
        slot = &top.value->get_ref<Json::object_t&>().begin()[std::ptrdiff_t(place)].second;
        return true;
    }
    bool end_object() {
        stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        stack.push_back({placeContainer(Json::array()), 0, std::nullopt});
        return true;
    }
    bool end_array() {
        stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const Json::exception& e) {
        // 406 is a number beyond the range of a double (1E400); the rest are syntax faults.
        refusal = std::string(e.id == 406 ? "number out of range" : "not valid JSON") +
                  " at byte " + std::to_string(position);
        return false;
    }
};

}  // namespace

Decoded decode(std::string_view bytes) {
    Decoded out;
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        out.error = ParseError({}, "empty document");
        return out;
    }
    // The parser itself keeps its own stack, but copies and writes of the value recurse; refuse
    // absurd nesting before it becomes a value.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                out.error = ParseError({}, "nested deeper than " + std::to_string(kMaxDepth) +
                                               " levels at byte " + std::to_string(i + 1));
                return out;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    Builder builder(out.value);
    bool complete = false;
    try {
        complete = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const Json::exception&) {
        // The builder reports every fault itself; kept so that nothing of the parser's own
        // messages, which quote the body, can escape a caller that trusts decode never to throw.
        builder.refusal = "not valid JSON";
    }
    if (!complete) {
        out.error = ParseError(
            {}, builder.refusal.empty() ? std::string("not valid JSON") : builder.refusal);
        out.value = Json();
    }
    return out;
}

Decoded decode(const QByteArray& bytes) {
    return decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// --- Reading rules ---

const Json& expectObject(const Json& value) {
    if (!value.is_object())
        throw ParseError({}, std::string("expected object, got ") + kindNameOf(value));
    return value;
}

const Json* field(const Json& obj, std::string_view key, Kind kind) {
    if (!obj.is_object())
        throw ParseError({}, std::string("expected object, got ") + kindNameOf(obj));
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!hasKind(*it, kind))
        throw ParseError(std::string(key),
                         std::string("expected ") + kindName(kind) + ", got " + kindNameOf(*it));
    return &*it;
}

std::optional<qint64> optInteger(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Integer);
    return v ? std::optional<qint64>(int64Of(*v)) : std::nullopt;
}

std::optional<QString> optText(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Text);
    return v ? std::optional<QString>(QString::fromStdString(v->get_ref<const std::string&>()))
             : std::nullopt;
}

std::optional<bool> optBool(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Bool);
    return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<Json> optAny(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Any);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

std::optional<Json> optArray(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Array);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

QString requiredText(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Text);
    if (!v) throw ParseError(std::string(key), "required text is missing");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

// --- Writing ---

Json write(const std::optional<qint64>& v) {
    return v ? Json(*v) : Json();
}
Json write(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json();
}
Json write(const std::optional<bool>& v) {
    return v ? Json(*v) : Json();
}
Json write(const std::optional<Json>& v) {
    return v ? *v : Json();
}
Json write(const QString& v) {
    return Json(v.toStdString());
}
Json write(qint64 v) {
    return Json(v);
}

// --- Conversions ---

qint64 truncatedInteger(const Json& v) {
    if (v.is_number_integer()) return isInt64(v) ? int64Of(v) : 0;
    if (v.is_number_float()) {
        const double t = std::trunc(v.get<double>());
        // 2^63 itself is out of range; the lower bound -2^63 is exact.
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) return 0;
        return static_cast<qint64>(t);
    }
    return 0;
}

qint64 truncatedInteger(const std::optional<Json>& v) {
    return v ? truncatedInteger(*v) : 0;
}

QString displayText(const Json& v) {
    if (v.is_null() || v.is_discarded()) return {};
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
    return QString::fromStdString(v.dump());
}

QString displayText(const std::optional<Json>& v) {
    return v ? displayText(*v) : QString();
}

bool isCode(const std::optional<Json>& v, qint64 code) {
    if (!v) return false;
    if (isInt64(*v)) return int64Of(*v) == code;
    if (v->is_string()) return v->get_ref<const std::string&>() == std::to_string(code);
    return false;
}

}  // namespace kit::json
