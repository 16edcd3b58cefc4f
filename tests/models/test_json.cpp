/*
 * Checks the JSON layer in three steps: bytes go through decode, single values are then read by
 * path and kind, and whole entities are built through tryParse. Most cases are table driven, with
 * a _data slot filling rows and the slot of the same name running once per row. Item, Page and
 * Reply form a small nested entity, so a failure deep inside can be traced back to a path. The
 * tests share no mutable state and can run in any order.
 */
#include "kit/json.h"

#include <QTest>

using namespace kit::json;

// QTest data columns store their cells as metatypes, so both enums are registered here for
// addColumn and QFETCH. The macro has to stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(kit::json::Kind)
Q_DECLARE_METATYPE(kit::json::State)

namespace {
// {"k0":0,"k1":1,...} with `count` keys.
QByteArray objectOfKeys(int count) {
    // The number serves as both key suffix and value, so a test can tell from a key alone which
    // value belongs to it. A count of 2 gives {"k0":0,"k1":1}, and 0 gives {}.
    QByteArray out = "{";
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        out += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return out + "}";
}

// The innermost level. A null vid is accepted and leaves the optional empty, while a vid of
// another kind, such as the text "2", fails the whole parse.
struct Item {
    std::optional<qint64> vid;
    static Item fromJson(const Json& json) {
        expectObject(json);
        return Item{optInteger(json, "vid")};
    }
};
struct Page {
    std::vector<Item> list;
    static Page fromJson(const Json& json) {
        expectObject(json);
        return Page{requiredList<Item>(json, "list")};
    }
};
struct Reply {
    Page data;
    static Reply fromJson(const Json& json) {
        expectObject(json);
        return Reply{requiredObject<Page>(json, "data")};
    }
};
}  // namespace

// Private slots are what QTest runs. A slot ending in _data is not a test itself but supplies the
// rows for its partner, so the two names must be renamed together.
class TestJson : public QObject {
    Q_OBJECT
  private slots:
    void accessor_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<State>("state");
        // One document serves every row. It has to decode as a whole, including the integers
        // outside the int64 range, because those rows are about the kind of a value and not about
        // broken input.
        const QByteArray doc =
            R"({"i":5,"neg":-3,"r":1.5,"whole":1.0,"exp":1e2,"s":"1","b":true,"n":null,
            "max":9223372036854775807,"min":-9223372036854775808,
            "over":9223372036854775808,"under":-9223372036854775809,"huge":18446744073709551615,
            "data":[{"v_code":"1.2.3"}],"o":{"k":{"x":1}}})";
        // The cells must be streamed in the order in which the columns were added: doc, path,
        // kind, state.
        auto row = [&](const char* name, const char* path, Kind k, State s) {
            QTest::newRow(name) << doc << QString(path) << k << s;
        };
        row("integer", "i", Kind::Integer, State::Present);
        row("negative integer", "neg", Kind::Integer, State::Present);
        row("int64 max", "max", Kind::Integer, State::Present);
        row("int64 min", "min", Kind::Integer, State::Present);
        // 9223372036854775808 is one more than the int64 maximum. Such a value is reported as the
        // wrong kind instead of being wrapped to a negative number.
        row("above int64 max is not an integer", "over", Kind::Integer, State::WrongKind);
        row("below int64 min is not an integer", "under", Kind::Integer, State::WrongKind);
        row("uint64 max is not an integer", "huge", Kind::Integer, State::WrongKind);
        row("real in integer", "r", Kind::Integer, State::WrongKind);
        // The spelling decides the kind, not the numeric value: 1.0 and 1e2 are whole numbers but
        // count as reals.
        row("1.0 is a real", "whole", Kind::Integer, State::WrongKind);
        row("exponent is a real", "exp", Kind::Integer, State::WrongKind);
        row("text in integer", "s", Kind::Integer, State::WrongKind);
        row("bool in integer", "b", Kind::Integer, State::WrongKind);
        row("real", "r", Kind::Real, State::Present);
        row("integer is not a real", "i", Kind::Real, State::WrongKind);
        // Number is the kind for callers who accept either spelling. Integer and Real exclude each
        // other.
        row("number takes integers", "i", Kind::Number, State::Present);
        row("number takes reals", "r", Kind::Number, State::Present);
        row("number refuses text", "s", Kind::Number, State::WrongKind);
        row("text", "s", Kind::Text, State::Present);
        row("integer in text", "i", Kind::Text, State::WrongKind);
        row("bool", "b", Kind::Bool, State::Present);
        row("integer in bool", "i", Kind::Bool, State::WrongKind);
        row("absent key", "nope", Kind::Text, State::Missing);
        // Null and an absent key give the same state, so callers need only one branch for "no
        // value". This holds even for Any, which otherwise takes a value of whatever kind.
        row("null is missing", "n", Kind::Text, State::Missing);
        row("null is missing for any", "n", Kind::Any, State::Missing);
        row("any", "r", Kind::Any, State::Present);
        // Path parts are separated by dots, and a number selects an array element counted from 0.
        // With one element in data, index 0 is found and index 1 is missing, while a name used on
        // an array is the wrong kind.
        row("array index", "data.0.v_code", Kind::Text, State::Present);
        row("index out of range", "data.1.v_code", Kind::Text, State::Missing);
        row("key into an array", "data.v_code", Kind::Text, State::WrongKind);
        row("nested object", "o.k.x", Kind::Integer, State::Present);
        // Stepping through a value that cannot hold children is a wrong kind, but stepping through
        // null is merely missing, in line with null counting as absent.
        row("through a scalar", "i.x", Kind::Integer, State::WrongKind);
        row("through null", "n.x", Kind::Integer, State::Missing);
        row("absent in the middle", "o.z.x", Kind::Integer, State::Missing);
        row("empty path is the root", "", Kind::Object, State::Present);
    }
    void accessor() {
        QFETCH(QByteArray, doc);
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(State, state);
        const Decoded d = decode(doc);
        // QVERIFY leaves the slot on failure, so the lookup below does not run on a document that
        // failed to decode.
        QVERIFY(d);
        QCOMPARE(at(d.value, path.toStdString(), kind).state(), state);
    }

    void typedReadsKeepValues() {
        const Json j = decode(QByteArray(R"({"max":9223372036854775807,"min":-9223372036854775808,
            "big":9223372036854775807,"t":"ئۇيغۇر","r":2.5,"i":2,"b":false})"))
                           .value;
        // Both ends of the range must survive exactly. A detour through double would lose them,
        // since a double has only 53 bits of precision.
        QCOMPARE(*integer(j, "max"), std::numeric_limits<qint64>::max());
        QCOMPARE(*integer(j, "min"), std::numeric_limits<qint64>::min());
        QCOMPARE(*text(j, "t"), QStringLiteral("ئۇيغۇر"));
        QCOMPARE(*number(j, "r"), 2.5);
        // number() also takes an integer and hands it out as a double, so 2 is read as 2.0.
        QCOMPARE(*number(j, "i"), 2.0);
        QCOMPARE(*boolean(j, "b"), false);
        // A value of another kind is told apart from a missing one. The fallback of 7 below is
        // taken for a key that does not exist.
        QVERIFY(integer(j, "t").isWrongKind());
        QCOMPARE(integer(j, "none").valueOr(7), qint64(7));
    }

    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray(R"({"code":1})") << true;
        // The root may be any JSON value, not just an object. The truncation and display tests
        // rely on this when they decode bare numbers.
        QTest::newRow("bare text value") << QByteArray(R"("x")") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray(" \r\n") << false;
        QTest::newRow("html error page") << QByteArray("<html>502</html>") << false;
        QTest::newRow("truncated") << QByteArray(R"({"code":1,"data":{)") << false;
        // The input must be one value and nothing more, so a complete object followed by other
        // text is refused.
        QTest::newRow("trailing garbage") << QByteArray(R"({"code":1} x)") << false;
        // The byte 0xff cannot occur in UTF-8. The hex escape ends at the following backslash, so
        // exactly one bad byte is sent.
        QTest::newRow("invalid utf-8") << QByteArray("{\"t\":\"\xff\"}") << false;
        // The limit is inclusive: kMaxDepth nested arrays pass and one more fails.
        QTest::newRow("depth at the limit")
            << QByteArray(kMaxDepth, '[') + QByteArray(kMaxDepth, ']') << true;
        QTest::newRow("too deep") << QByteArray(kMaxDepth + 1, '[') + QByteArray(kMaxDepth + 1, ']')
                                  << false;
        // The real depth here is 1. The text holds twice the allowed number of brackets and then
        // an escaped quote, so a depth count that ignored texts, or took the escaped quote for the
        // end of one, would go wrong.
        QTest::newRow("brackets inside texts do not count")
            << "[\"" + QByteArray(kMaxDepth * 2, '[') + "\\\"\"]" << true;
        // The largest double is about 1.8e308, so 1E400 has no finite value. The whole document is
        // refused instead of carrying an infinity.
        QTest::newRow("number beyond double") << QByteArray(R"({"code":1,"n":1E400})") << false;
        QTest::newRow("negative number beyond double") << QByteArray("[-1e400]") << false;
        QTest::newRow("keys at the limit") << objectOfKeys(kMaxKeys) << true;
        QTest::newRow("too many keys") << objectOfKeys(kMaxKeys + 1) << false;
        QTest::newRow("too many keys deep inside")
            << "{\"data\":[" + objectOfKeys(kMaxKeys + 1) + "]}" << false;
        // The key limit applies to each object separately. Two full objects side by side hold 2 *
        // kMaxKeys keys in total and still pass.
        QTest::newRow("many keys spread over objects")
            << "[" + objectOfKeys(kMaxKeys) + "," + objectOfKeys(kMaxKeys) + "]" << true;
    }
    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        const Decoded d = decode(bytes);
        QCOMPARE(bool(d), ok);
        if (!ok) QVERIFY(!d.error->reason().empty());
    }

    void decodeErrorQuotesNoBody_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Each body carries the marker text ahead of the place where decoding fails, so a message
        // quoting what was read before the error would reveal it.
        QTest::newRow("syntax") << QByteArray(R"({"data":{"auth":"secret-token" oops}})")
                                << "not valid JSON at byte";
        QTest::newRow("number overflow") << QByteArray(R"({"url":"?auth=secret-token","n":1E400})")
                                         << "number out of range at byte";
        QTest::newRow("too many keys") << QByteArray(R"({"data":{"auth":"secret-token"},"x":)") +
                                              objectOfKeys(kMaxKeys + 1) + "}"
                                       << "more than";
    }
    void decodeErrorQuotesNoBody() {
        // A broken login reply must not put its token into a log line.
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const Decoded d = decode(bytes);
        QVERIFY(!d);
        const QString what = QString::fromStdString(d.error->what());
        // Checking the reason first proves that the body failed for the intended cause. Otherwise
        // the check for the marker could pass on an unrelated message.
        QVERIFY2(what.contains(reason), qPrintable(what));
        QVERIFY(!what.contains("secret"));
        // A failed decode leaves the value null, so no half-read tree is handed out.
        QVERIFY(d.value.is_null());
    }

    void manyKeysAreRefusedWhileReading() {
        // Refused while reading: the keys past the limit are never looked up.
        QByteArray huge = objectOfKeys(200000);
        const Decoded d = decode(huge);
        QVERIFY(!d);
        const Decoded fine = decode(objectOfKeys(kMaxKeys));
        QVERIFY(fine);
        QCOMPARE(fine.value.size(), size_t(kMaxKeys));
        // Reading k9999 requires kMaxKeys to be at least 10000, so lowering the limit below that
        // breaks this line.
        QCOMPARE(*integer(fine.value, "k9999"), qint64(9999));
    }

    // A key that comes again keeps its first place and takes the last value, whatever the kinds
    // of the two values; every other key stays in the body's order.
    void repeatedKeys_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // b keeps the first place but takes the last value, so the result is b:3, a:2 and not a:2,
        // b:3.
        QTest::newRow("scalar") << QByteArray(R"({"b":1,"a":2,"b":3})")
                                << QByteArray(R"({"b":3,"a":2})");
        // The rule holds at every level. The first object under a is dropped whole, and inside its
        // replacement the later null wins over 1, because a null is a value like others here.
        QTest::newRow("container replaced, repeats inside too")
            << QByteArray(R"({"a":{"b":1,"b":2},"c":2,"a":[{"x":1,"x":null}]})")
            << QByteArray(R"({"a":[{"x":null}],"c":2})");
        QTest::newRow("scalar replaced by a container")
            << QByteArray(R"({"a":1,"c":2,"a":{"d":[]}})") << QByteArray(R"({"a":{"d":[]},"c":2})");
        QTest::newRow("empty key")
            << QByteArray(R"({"":1,"z":0,"":2})") << QByteArray(R"({"":2,"z":0})");
        QTest::newRow("same key written with an escape")
            << QByteArray(R"({"\u0041":1,"A":2})") << QByteArray(R"({"A":2})");
    }
    void repeatedKeys() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        const Decoded d = decode(bytes);
        QVERIFY(d);
        // Comparing the written text checks the order of the keys as well as their values.
        QCOMPARE(QByteArray::fromStdString(d.value.dump()), expected);
    }

    // The same rules in objects small and large, up to the key limit: keys in a scrambled order,
    // then the first, a middle and the last key again.
    void orderAndRepeatsInLargeObjects_data() {
        QTest::addColumn<int>("count");
        // The body repeats three keys, and repeats count towards the limit. Starting from kMaxKeys
        // - 3 makes the largest body hold exactly kMaxKeys written keys.
        for (int n : {15, 16, 17, 1000, kMaxKeys - 3})
            QTest::newRow(qPrintable(QStringLiteral("%1 keys").arg(n))) << n;
    }
    void orderAndRepeatsInLargeObjects() {
        QFETCH(int, count);
        // Gives a different key for each i below count as long as count is not a multiple of the
        // prime 7919. With count 1000 the keys start k13, k932, k851. A new count in the table has
        // to keep to this.
        auto name = [count](int i) { return "k" + std::to_string((i * 7919 + 13) % count); };
        std::string body = "{";
        // Each member ends with a comma, which is valid only because the three repeats follow and
        // the last of them closes the object.
        for (int i = 0; i < count; ++i) body += '"' + name(i) + "\":" + std::to_string(i) + ',';
        const int middle = count / 2;
        body += '"' + name(0) + "\":{\"first\":true},";
        body += '"' + name(middle) + "\":\"late\",";
        body += '"' + name(count - 1) + "\":[1,2]}";
        const Decoded d = decode(body);
        QVERIFY(d);
        // The repeats replace values and add no members, so the size stays at count although count
        // + 3 keys were written.
        QCOMPARE(d.value.size(), std::size_t(count));
        int i = 0;
        for (auto it = d.value.begin(); it != d.value.end(); ++it, ++i) {
            QCOMPARE(QString::fromStdString(it.key()), QString::fromStdString(name(i)));
            // The key at place i was first written with the value i. Only the first, middle and
            // last places differ, and these are three separate places for each count in the table.
            Json expected = i;
            if (i == 0) expected = Json{{"first", true}};
            if (i == middle) expected = "late";
            if (i == count - 1) expected = Json::array({1, 2});
            QVERIFY2(it.value() == expected, it.value().dump().c_str());
        }
        // Lookups by key find the same values.
        QCOMPARE(*text(d.value, name(middle)), QStringLiteral("late"));
        QCOMPARE(*integer(d.value, name(1)), qint64(1));
    }

    void repeatedKeysCountTowardsTheLimit() {
        // The limit bounds the work of reading an object, so it counts the keys as written.
        QByteArray atLimit = objectOfKeys(kMaxKeys - 1);
        // Takes off the closing brace so that more members can be appended. One repeat brings the
        // written keys to kMaxKeys and passes; two make kMaxKeys + 1 and fail, though the distinct
        // keys stay at kMaxKeys - 1.
        atLimit.chop(1);
        QVERIFY(decode(atLimit + ",\"k0\":1}"));
        QVERIFY(!decode(atLimit + ",\"k0\":1,\"k1\":1}"));
    }

    void errorPathNamesTheNestedPlace_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("path");
        // The first element is valid, so the index has to be that of the failing one, counted from
        // 0. When the element itself is wrong, as in the next row, the path stops at the index.
        QTest::newRow("wrong kind in an element")
            << QByteArray(R"({"data":{"list":[{"vid":1},{"vid":"2"}]}})") << "data.list[1].vid";
        QTest::newRow("element not an object")
            << QByteArray(R"({"data":{"list":[{"vid":1},7]}})") << "data.list[1]";
        // A list that is absent, null or of another kind is reported at the same path, so the path
        // alone does not tell these apart.
        QTest::newRow("list missing") << QByteArray(R"({"data":{}})") << "data.list";
        QTest::newRow("list null") << QByteArray(R"({"data":{"list":null}})") << "data.list";
        QTest::newRow("list is an object") << QByteArray(R"({"data":{"list":{}}})") << "data.list";
        QTest::newRow("data is an array") << QByteArray(R"({"data":[]})") << "data";
        QTest::newRow("top level not an object") << QByteArray(R"([1])") << "";
        QTest::newRow("not JSON") << QByteArray("oops") << "";
    }
    void errorPathNamesTheNestedPlace() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, path);
        // Decoding failures and entity failures both come back in the same error member, so a
        // caller has one place to look.
        const Parsed<Reply> p = tryParse<Reply>(bytes);
        QVERIFY(!p);
        QVERIFY(p.error.has_value());
        QCOMPARE(QString::fromStdString(p.error->path()), path);
    }

    void tryParseHandsBackTheEntity() {
        const Parsed<Reply> p =
            tryParse<Reply>(QByteArray(R"({"data":{"list":[{"vid":null},{"vid":3}]}})"));
        QVERIFY(p);
        QCOMPARE(p->data.list.size(), std::size_t(2));
        // The null vid keeps its element in the list and only leaves the field empty, so positions
        // in the list match those in the body.
        QVERIFY(!p->data.list[0].vid);
        QCOMPARE(*p->data.list[1].vid, qint64(3));
    }

    void truncation_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("7") << qint64(7);
        QTest::newRow("real down") << QByteArray("7.9") << qint64(7);
        // Rounds toward zero: -7.9 becomes -7, where rounding down would give -8.
        QTest::newRow("negative real toward zero") << QByteArray("-7.9") << qint64(-7);
        QTest::newRow("-2.5") << QByteArray("-2.5") << qint64(-2);
        // Only numbers are converted. The text "7" is not parsed, and true does not become 1.
        QTest::newRow("text") << QByteArray(R"("7")") << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << qint64(0);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("array") << QByteArray("[7]") << qint64(0);
        QTest::newRow("int64 min")
            << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond int64 is no integer")
            << QByteArray("9223372036854775808") << qint64(0);
        // Converting a double outside the range of the target integer is undefined in C++, so such
        // a value has to be caught before the cast. It gives 0.
        QTest::newRow("huge real") << QByteArray("1e300") << qint64(0);
    }
    void truncation() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QCOMPARE(truncatedInteger(decode(value).value), expected);
    }

    void displayAndCodes() {
        // The number 8.5 and the text "8.5" display alike, and an integer shows no decimals.
        QCOMPARE(displayText(decode(QByteArray("8.5")).value), QStringLiteral("8.5"));
        QCOMPARE(displayText(decode(QByteArray("8")).value), QStringLiteral("8"));
        QCOMPARE(displayText(decode(QByteArray(R"("8.5")")).value), QStringLiteral("8.5"));
        QCOMPARE(displayText(std::optional<Json>()), QString());
        QVERIFY(isCode(Json(1), 1));
        // A code may arrive as a number or as text, but the text must be the plain spelling: "1"
        // matches and "01" does not. The real 1.0 and true are refused although both would convert
        // to 1.
        QVERIFY(isCode(Json("1"), 1));
        QVERIFY(!isCode(Json("01"), 1));
        QVERIFY(!isCode(Json(1.0), 1));
        QVERIFY(!isCode(Json(true), 1));
        // An absent code must not pass for code 0.
        QVERIFY(!isCode(std::nullopt, 0));
    }

    void writingKeepsKinds() {
        QCOMPARE(write(std::optional<qint64>(5)).dump(), std::string("5"));
        // An empty optional is written as null, while one holding false is written as false.
        // Testing the value instead of its presence would mix the two up.
        QCOMPARE(write(std::optional<qint64>()).dump(), std::string("null"));
        QCOMPARE(write(std::optional<QString>(QStringLiteral("5"))).dump(), std::string("\"5\""));
        QCOMPARE(write(std::optional<bool>(false)).dump(), std::string("false"));
        QCOMPARE(write(std::optional<Json>(Json(2.5))).dump(), std::string("2.5"));
    }
};

// Runs without a GUI application, so no display is needed. The moc file has to be included after
// the class because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
