#pragma once
// JSON for the service's replies: nlohmann::ordered_json (integers kept apart from reals, keys kept
// in order) behind one checked accessor.
//
// Every single-field read goes through `at` (or one of its typed forms): a path and a kind in, and
// out one of three answers: the value is missing (absent key or null), it has the wrong kind, or
// here it is. Callers keep their own rule for each answer; nothing here guesses a default.
//
// Entity classes build on the throwing reading rules further down: `fromJson` throws ParseError,
// which names the place of the fault ("data.child_list[3].type"). Callers at the edge of the
// network code either catch it or use `tryParse`, which turns it into a result; a reply that
// lacks a required key or has a value of the wrong kind is then an ordinary failure branch.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::json {

using Json = nlohmann::ordered_json;

enum class Kind {
    Integer,  // written without fraction or exponent, and within int64
    Real,     // written with a fraction or an exponent
    Number,   // either of the two
    Text,
    Bool,
    Object,
    Array,
    Any,  // anything but null
};

const char* kindName(Kind kind);
// The kind of a present value, for messages ("integer", "text", ... ; "null" for null).
const char* kindNameOf(const Json& value);
bool hasKind(const Json& value, Kind kind);

class ParseError : public std::runtime_error {
  public:
    ParseError(std::string path, std::string reason);

    // Where the fault lies, from the outermost value: "data.view.child_list[2].type"; empty for
    // the top-level value itself.
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }
    QString message() const { return QString::fromStdString(what_); }

    // Puts the key or index of an enclosing value in front of the path, so a reader that only
    // knows its own object still yields the full place once the error has climbed out.
    ParseError& within(std::string_view key);
    ParseError& withinIndex(std::size_t index);

  private:
    void rebuild();
    std::string path_;
    std::string reason_;
    std::string what_;
};

enum class State { Missing, WrongKind, Present };

// The answer of a checked read: missing, wrong kind, or the value.
template <class T>
class Checked {
  public:
    static Checked missing() { return Checked(State::Missing); }
    static Checked wrongKind() { return Checked(State::WrongKind); }
    static Checked of(T value) {
        Checked c(State::Present);
        c.value_ = std::move(value);
        return c;
    }

    State state() const { return state_; }
    bool isMissing() const { return state_ == State::Missing; }
    bool isWrongKind() const { return state_ == State::WrongKind; }
    bool hasValue() const { return state_ == State::Present; }
    explicit operator bool() const { return hasValue(); }

    // Only meaningful when hasValue().
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }

    T valueOr(T fallback) const { return hasValue() ? *value_ : std::move(fallback); }
    std::optional<T> toOptional() const { return hasValue() ? value_ : std::nullopt; }

  private:
    explicit Checked(State s) : state_(s) {}
    State state_;
    std::optional<T> value_;
};

// The checked accessor. `path` is a dot-separated list of steps from `root`: an object is stepped
// into by key, an array by a decimal index ("data.0.v_code"). Missing: some step is absent, out
// of range or null. WrongKind: a step lands in something that is neither object nor array, or
// the final value is not of `kind`. The pointer stays valid while `root` is unchanged.
Checked<const Json*> at(const Json& root, std::string_view path, Kind kind);

Checked<qint64> integer(const Json& root, std::string_view path);
Checked<double> number(const Json& root, std::string_view path);  // an integer or a real, as double
Checked<QString> text(const Json& root, std::string_view path);
Checked<bool> boolean(const Json& root, std::string_view path);

// --- Decoding bytes -------------------------------------------------------------------------

// Documents nested deeper than this are refused: nothing the service sends comes close, and
// copying or writing a value recurses once per level.
inline constexpr int kMaxDepth = 256;
// Objects of more keys than this are refused too: a reply has no use for more, and every key a
// value keeps costs its memory for as long as the value lives.
inline constexpr int kMaxKeys = 10000;

// The result of decoding: the value, or the error (the path is empty; the reason says where in
// the bytes, and never quotes them). Never throws: a syntax fault, a number beyond the range of
// a double, nesting past kMaxDepth and an object of more than kMaxKeys keys are all errors.
struct Decoded {
    Json value;
    std::optional<ParseError> error;
    explicit operator bool() const { return !error; }
};

Decoded decode(std::string_view bytes);
Decoded decode(const QByteArray& bytes);

// --- Reading rules of the entity classes (throw ParseError) ---------------------------------
//
// `obj` is the object being read and `key` one key of it. A scalar whose key is missing or null
// has no value; a value of another kind throws. Errors carry the key; enclosing readers add the
// rest of the path.

// Throws unless `value` is an object; returns it.
const Json& expectObject(const Json& value);

std::optional<qint64> optInteger(const Json& obj, std::string_view key);
std::optional<QString> optText(const Json& obj, std::string_view key);
std::optional<bool> optBool(const Json& obj, std::string_view key);
// A value of any kind, kept as received; none when missing or null.
std::optional<Json> optAny(const Json& obj, std::string_view key);
// An array kept as received, elements unread; none when missing or null.
std::optional<Json> optArray(const Json& obj, std::string_view key);
// A text that must be there (missing or null throws).
QString requiredText(const Json& obj, std::string_view key);

// The value under `key` when it is of `kind`; nullptr when missing or null; throws ParseError
// (naming the key) when it is of another kind.
const Json* field(const Json& obj, std::string_view key, Kind kind);

// Runs `read`, which reads the value found under `key` (or at an array index); an error inside
// it gets that key in front of its path.
template <class F>
auto readWithin(std::string_view key, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (ParseError& e) {
        e.within(key);
        throw;
    }
}

// The element readers: an array whose elements are objects, each read by T::fromJson, in order.
template <class T>
std::vector<T> readList(const Json& array) {
    if (!array.is_array())
        throw ParseError({}, std::string("expected array, got ") + kindNameOf(array));
    std::vector<T> out;
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        try {
            out.push_back(T::fromJson(array[i]));
        } catch (ParseError& e) {
            e.withinIndex(i);
            throw;
        }
    }
    return out;
}

// A required nested object: missing, null or not an object throws.
template <class T>
T requiredObject(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Object);
    if (!v) throw ParseError(std::string(key), "required object is missing");
    return readWithin(key, [&] { return T::fromJson(*v); });
}

// A nested object with a fallback for missing or null; any other non-object still throws.
template <class T, class Fallback>
T objectOr(const Json& obj, std::string_view key, Fallback&& fallback) {
    const Json* v = field(obj, key, Kind::Object);
    if (!v) return fallback();
    return readWithin(key, [&] { return T::fromJson(*v); });
}

// A required list: missing or null, not an array, or an element that is not an object throws.
template <class T>
std::vector<T> requiredList(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Array);
    if (!v) throw ParseError(std::string(key), "required list is missing");
    return readWithin(key, [&] { return readList<T>(*v); });
}

// A list that becomes empty when missing or null; otherwise read as a required one.
template <class T>
std::vector<T> listOrEmpty(const Json& obj, std::string_view key) {
    const Json* v = field(obj, key, Kind::Array);
    if (!v) return {};
    return readWithin(key, [&] { return readList<T>(*v); });
}

// --- Writing --------------------------------------------------------------------------------

// A field without value is written as null; integers stay integers.
Json write(const std::optional<qint64>& v);
Json write(const std::optional<QString>& v);
Json write(const std::optional<bool>& v);
Json write(const std::optional<Json>& v);
Json write(const QString& v);
Json write(qint64 v);

template <class T>
Json writeList(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(item.toJson());
    return out;
}

// --- Boundary helpers -----------------------------------------------------------------------

// The outcome of `tryParse`: the entity, or the error that stopped it.
template <class E>
struct Parsed {
    std::optional<E> value;
    std::optional<ParseError> error;
    explicit operator bool() const { return value.has_value(); }
    E& operator*() { return *value; }
    const E& operator*() const { return *value; }
    E* operator->() { return &*value; }
    const E* operator->() const { return &*value; }
};

// Runs E::fromJson and hands back the error instead of throwing: the caller's failure branch
// takes the error, and no part of a failed reply escapes.
template <class E>
Parsed<E> tryParse(const Json& json) {
    Parsed<E> out;
    try {
        out.value.emplace(E::fromJson(json));
    } catch (const ParseError& e) {
        out.error = e;
    } catch (const Json::exception& e) {
        // Not raised by our readers; kept so that a slip in one reader stays a parse failure.
        out.error = ParseError({}, e.what());
    }
    return out;
}

template <class E>
Parsed<E> tryParse(const QByteArray& bytes) {
    Decoded d = decode(bytes);
    if (!d) {
        Parsed<E> out;
        out.error = d.error;
        return out;
    }
    return tryParse<E>(d.value);
}

// --- Conversions ----------------------------------------------------------------------------

// An integer as it is, a real truncated toward zero, everything else 0 (text, true/false, null,
// containers). A value beyond the int64 range gives 0 too: there is no integer to give.
qint64 truncatedInteger(const Json& value);
qint64 truncatedInteger(const std::optional<Json>& value);

// A scalar as a person would read it: a text as it is, a number in its JSON form ("8.5", "8"),
// true/false as "true"/"false", null or none as "". Containers give their JSON text.
QString displayText(const Json& value);
QString displayText(const std::optional<Json>& value);

// True when `value` is the integer `code` or the text of that integer in decimal ("1" for 1):
// the service sends some codes either way.
bool isCode(const std::optional<Json>& value, qint64 code);

}  // namespace kit::json
