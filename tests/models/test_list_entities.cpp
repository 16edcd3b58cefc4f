/*
 * Runs the list and page entities through two shared tables: replies that must survive parsing and
 * writing, and replies that must be refused at a given path. A row names its entity as text, and
 * the codecs table turns that name into the function that parses and writes it. Most bodies are
 * built by reply(), which puts the data part into the usual envelope. The remaining tests call the
 * entities directly, for behaviour that the tables do not show: score conversion, the focus flag
 * and entities built in code.
 */
#include "entity_test_support.h"

#include "models/album_list_entity.h"
#include "models/album_show_entity.h"
#include "models/all_entity.h"
#include "models/collect_list_entity.h"
#include "models/hot_entity.h"
#include "models/search_entity.h"
#include "models/star_list_entity.h"
#include "models/star_show_entity.h"

using kit::json::Json;

namespace {

// The names are the keys used by the data rows, so a new entity needs an entry here before a row
// can refer to it.
const Codecs codecs = {
    {"HotEntity", parseAndWrite<HotEntity>},
    {"StarListEntity", parseAndWrite<StarListEntity>},
    {"StarShowEntity", parseAndWrite<StarShowEntity>},
    {"CollectListEntity", parseAndWrite<CollectListEntity>},
    {"CollectListItem", parseAndWrite<CollectListItem>},
    {"AlbumListEntity", parseAndWrite<AlbumListEntity>},
    {"AlbumShowEntity", parseAndWrite<AlbumShowEntity>},
    {"SearchEntity", parseAndWrite<SearchEntity>},
    {"AllEntity", parseAndWrite<AllEntity>},
};

// The data is inserted as it stands, so it must already be JSON text. reply("[]") gives an
// envelope whose data is an empty list.
QByteArray reply(const QByteArray& data) {
    return R"({"code":1,"msg":"ok","data":)" + data + "}";
}

// One list entry shared by the star page and the album page, whose cards carry the same fields. As
// it is a plain char pointer, the rows wrap the text before it in a QByteArray; two char pointers
// cannot be joined with +.
const char* card =
    R"({"vid":7,"title":"t","describe":"d","is_vip":1,"item_type":"movie","thumb":"p","url":"3"})";

}  // namespace

class TestListEntities : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data() {
        // Columns must exist before the first row is added. A row gives the entity's name, the
        // reply sent and, where the output differs from the input, the reply expected back.
        addRoundTripColumns();
        QTest::newRow("hot")
            << "HotEntity"
            << reply(
                   R"({"more_info":[{"vid":1,"title":"t","thumb":"p","is_vip":0,"item_type":"tv"}]})")
            << QByteArray();
        QTest::newRow("stars")
            << "StarListEntity"
            << reply(
                   R"({"more_info":[{"id":2,"title":"s","occupation":"o","total_item":40,"thumb":"p"}]})")
            << QByteArray();
        QTest::newRow("star page")
            << "StarShowEntity"
            << reply(
                   QByteArray(
                       R"({"info":{"id":2,"title":"s","describe":"d","city_name":"c","total_item":4,"thumb":"p"},"movie":[)") +
                   card + "]}")
            << QByteArray();
        // A missing info is accepted and written back as an object with each field null. The album
        // page below does the same when info is an explicit null.
        QTest::newRow("star page without info")
            << "StarShowEntity" << reply(R"({"movie":[]})")
            << reply(
                   R"({"info":{"id":null,"title":null,"describe":null,"city_name":null,"total_item":null,"thumb":null},"movie":[]})");
        // The filter's elements are of mixed kinds and come back untouched, so the entity must not
        // force them into one type.
        QTest::newRow("favourites, filter kept as sent")
            << "CollectListEntity"
            << reply(
                   R"({"filter":[1,"a",{"x":[]},null],"list":[{"vid":1,"title":"t","describe":"d","score":8,"is_vip":1,"item_type":"star","thumb":"p"}]})")
            << QByteArray();
        // Here an absent filter is written as null. The category entity differs: it requires its
        // filter.
        QTest::newRow("favourites without filter") << "CollectListEntity" << reply(R"({"list":[]})")
                                                   << reply(R"({"filter":null,"list":[]})");
        QTest::newRow("albums, focus flag not written")
            << "AlbumListEntity"
            << reply(
                   R"({"list":[{"vid":5,"title":"a","describe":"d","item_type":"toplam","thumb":"p","total":12}]})")
            << QByteArray();
        QTest::newRow("album page")
            << "AlbumShowEntity"
            << reply(
                   QByteArray(
                       R"({"info":{"id":5,"title":"a","content":"c","thumb":"p","total_item":3},"list":[)") +
                   card + "]}")
            << QByteArray();
        QTest::newRow("album page without info")
            << "AlbumShowEntity" << reply(R"({"info":null,"list":[]})")
            << reply(
                   R"({"info":{"id":null,"title":null,"content":null,"thumb":null,"total_item":null},"list":[]})");
        QTest::newRow("search")
            << "SearchEntity"
            << reply(
                   R"({"list":[{"vid":1,"title":"t","describe":"d","is_vip":0,"item_type":"star","thumb":"p"}]})")
            << QByteArray();
        // The filter is a list of rows, and each row is a list of choices. The empty second row
        // must not be dropped. The two raw strings are adjacent and join into one body.
        QTest::newRow("category with filter rows")
            << "AllEntity"
            << reply(
                   R"({"filter":[[{"title":"a","value":"1","name":"cat_id","check":"1"},{"title":"b","value":"2","name":"cat_id","check":"0"}],[]],)"
                   R"("list":[{"vid":1,"title":"t","describe":"","item_type":"tv","thumb":"p","is_vip":0}]})")
            << QByteArray();
        QTest::newRow("category without rows")
            << "AllEntity" << reply(R"({"filter":[],"list":[]})") << QByteArray();
    }
    void roundTrip() { checkRoundTrip(codecs); }

    void rejects_data() {
        addRejectColumns();
        // Pairs each entity with the key of the list it cannot do without. The loop below makes
        // three rows from each pair.
        const std::pair<const char*, const char*> lists[] = {
            {"HotEntity", "more_info"},  {"StarListEntity", "more_info"},
            {"StarShowEntity", "movie"}, {"CollectListEntity", "list"},
            {"AlbumListEntity", "list"}, {"AlbumShowEntity", "list"},
            {"SearchEntity", "list"},    {"AllEntity", "list"},
        };
        for (const auto& [entity, key] : lists) {
            // AllEntity also requires a filter, so it gets an empty one; otherwise the failure
            // could be reported at data.filter instead of data.list. The name is wrapped in a
            // QByteArray so that == compares the text and not two pointers.
            const QByteArray other =
                QByteArray(entity) == "AllEntity" ? R"("filter":[])" : R"("x":1)";
            QTest::newRow(qPrintable(QString("%1 without %2").arg(entity, key)))
                << QString(entity) << reply("{" + other + "}") << QString("data.%1").arg(key);
            // Written without reply(), which would always add a data member.
            QTest::newRow(qPrintable(QString("%1 without data").arg(entity)))
                << QString(entity) << QByteArray(R"({"code":1})") << "data";
            QTest::newRow(qPrintable(QString("%1 with data a list").arg(entity)))
                << QString(entity) << reply("[]") << "data";
        }
        // Info may be absent or null, but a value of another kind is still an error and is not
        // treated as missing.
        QTest::newRow("star info not an object")
            << "StarShowEntity" << reply(R"({"info":[],"movie":[]})") << "data.info";
        QTest::newRow("album info not an object")
            << "AlbumShowEntity" << reply(R"({"info":"x","list":[]})") << "data.info";
        QTest::newRow("favourites filter an object")
            << "CollectListEntity" << reply(R"({"filter":{},"list":[]})") << "data.filter";
        QTest::newRow("category without filter")
            << "AllEntity" << reply(R"({"list":[]})") << "data.filter";
        // An object stands where a row of choices belongs, so the path ends at the row's index.
        QTest::newRow("category rows are objects")
            << "AllEntity" << reply(R"({"filter":[{"title":"a"}],"list":[]})") << "data.filter[0]";
        // The empty object at index 0 passes, so the fields of a choice may all be missing. The
        // text at index 1 is what fails.
        QTest::newRow("category choice not an object")
            << "AllEntity" << reply(R"({"filter":[[{},"a"]],"list":[]})") << "data.filter[0][1]";
        // Empty rows count in the index: the bad choice is the first of the second row, hence
        // filter[1][0].
        QTest::newRow("category choice value a number")
            << "AllEntity" << reply(R"({"filter":[[],[{"value":1}]],"list":[]})")
            << "data.filter[1][0].value";
        // The flag is an integer in the accepted replies, and true or false is not converted to 1
        // or 0.
        QTest::newRow("hot is_vip true/false")
            << "HotEntity" << reply(R"({"more_info":[{"is_vip":true}]})")
            << "data.more_info[0].is_vip";
        QTest::newRow("search is_vip true/false")
            << "SearchEntity" << reply(R"({"list":[{"is_vip":false}]})") << "data.list[0].is_vip";
        QTest::newRow("search vid as text")
            << "SearchEntity" << reply(R"({"list":[{"vid":"1"}]})") << "data.list[0].vid";
        QTest::newRow("hot vid as text")
            << "HotEntity" << reply(R"({"more_info":[{"vid":"1"}]})") << "data.more_info[0].vid";
        QTest::newRow("star total as text")
            << "StarListEntity" << reply(R"({"more_info":[{"total_item":"4"}]})")
            << "data.more_info[0].total_item";
        // Unlike the score of a favourite, a real vid is refused and not cut down to 1.
        QTest::newRow("star page card vid real")
            << "StarShowEntity" << reply(R"({"movie":[{"vid":1.5}]})") << "data.movie[0].vid";
        QTest::newRow("album total as text")
            << "AlbumListEntity" << reply(R"({"list":[{"total":"12"}]})") << "data.list[0].total";
        QTest::newRow("favourite title as a number")
            << "CollectListEntity" << reply(R"({"list":[{"title":1}]})") << "data.list[0].title";
    }
    void rejects() { checkRejected(codecs); }

    // The score is lenient where the other fields are strict. Reals lose their fraction toward
    // zero, so 8.9 gives 8 and -2.5 gives -2, and whatever is not a number gives 0 without failing
    // the item.
    void favouriteScore_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<qint64>("score");
        QTest::newRow("integer") << QByteArray(R"({"score":7})") << qint64(7);
        QTest::newRow("real") << QByteArray(R"({"score":8.9})") << qint64(8);
        QTest::newRow("negative real") << QByteArray(R"({"score":-2.5})") << qint64(-2);
        QTest::newRow("text") << QByteArray(R"({"score":"8"})") << qint64(0);
        QTest::newRow("true/false") << QByteArray(R"({"score":true})") << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"score":null})") << qint64(0);
        QTest::newRow("missing") << QByteArray("{}") << qint64(0);
    }
    void favouriteScore() {
        QFETCH(QByteArray, item);
        QFETCH(qint64, score);
        // The item is parsed on its own, without an envelope. The other fields are absent in each
        // row, which the item accepts.
        const auto parsed = CollectListItem::fromJson(fixture(item));
        QCOMPARE(parsed.score, score);
        // Written back as the converted integer.
        QCOMPARE(parsed.toJson()["score"].dump(), std::to_string(score));
    }

    void albumFocusStartsFalse() {
        auto held = AlbumListEntity::fromJson(fixture(reply(R"({"list":[{"vid":1},{"vid":2}]})")));
        // Sets the flag on one held entry, then appends the next page as a view would when loading
        // more. The two held entries and the new one make three, so the new entry is at index 2.
        held.data.list1[0].focused = true;
        const auto next = AlbumListEntity::fromJson(fixture(reply(R"({"list":[{"vid":3}]})")));
        held.data.list1.insert(held.data.list1.end(), next.data.list1.begin(),
                               next.data.list1.end());
        QVERIFY(!held.data.list1[2].focused);
        // The entry checked is the one whose flag is true, which shows that the flag is left out
        // whatever its value.
        QVERIFY(!held.data.list1[0].toJson().contains("focused"));
    }

    void builtFilterChoice() {
        // The category view makes its own row of title kinds from the four texts.
        const AllFilterItem kind{.title = "tv", .value = "2", .name = "type", .check = "1"};
        // The text is compared, so the order of the keys counts too: title, value, name, check.
        QCOMPARE(QString::fromStdString(kind.toJson().dump()),
                 QString(R"({"title":"tv","value":"2","name":"type","check":"1"})"));
        // Data built in code and left empty writes both lists as empty arrays, not as null, which
        // keeps the output readable by the entity's own parser, since it requires both.
        const AllEntity placeholder{.code = 200, .msg = "", .data = {}};
        QCOMPARE(QString::fromStdString(placeholder.toJson()["data"].dump()),
                 QString(R"({"filter":[],"list":[]})"));
    }
};

// The entities need no window system, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestListEntities)
#include "test_list_entities.moc"
