/*
 * Checks the JSON handling of the home page feeds, the tab list and the further pages of
 * recommendations. The feeds differ mainly in their keys, so one table, feedKeys, describes them
 * and the fixtures are generated from it: a full reply for the round trip and a minimal one that
 * the reject rows damage in one place. Names in that table must also exist in codecs, which
 * supplies the parser. The remaining tests check how recommended items are split into rows of six,
 * both when a feed is parsed and when further pages are added.
 */
#include "entity_test_support.h"

#include "models/cartoon_home_entity.h"
#include "models/home_recommand_entity.h"
#include "models/home_recommand_load_more.h"
#include "models/home_top_title_entity.h"
#include "models/movie_home_entity.h"
#include "models/music_home_entity.h"
#include "models/opera_home_entity.h"
#include "models/program_home_entity.h"

using kit::json::Json;

namespace {

// Includes each feed named in feedKeys; acceptsMinimalFeeds looks these up with at(), which throws
// for a missing name.
const Codecs codecs = {
    {"HomeTopTitleEntity", parseAndWrite<HomeTopTitleEntity>},
    {"HomeRecommandEntity", parseAndWrite<HomeRecommandEntity>},
    {"MovieHomeEntity", parseAndWrite<MovieHomeEntity>},
    {"OperaHomeEntity", parseAndWrite<OperaHomeEntity>},
    {"CartoonHomeEntity", parseAndWrite<CartoonHomeEntity>},
    {"ProgramHomeEntity", parseAndWrite<ProgramHomeEntity>},
    {"MusicHomeEntity", parseAndWrite<MusicHomeEntity>},
    {"HomeRecommandLoadMore", parseAndWrite<HomeRecommandLoadMore>},
    {"Cattur", parseAndWrite<Cattur>},
    {"MySliderDate", parseAndWrite<MySliderDate>},
};

// The keys of each feed's data in the order toJson writes them; lists marked with a leading '*'.
const std::map<QString, QStringList> feedKeys = {
    {"HomeRecommandEntity",
     {"*slider",
      "recommend_cat_title",
      "*recommend",
      "hot_tv_cat_title",
      "*hot_tv",
      "tvplay_cat_title",
      "*tvplay_list",
      "hot_movie_cat_title",
      "*hot_movie",
      "movie_cat_title",
      "*movie_list",
      "*home_recommend_star",
      "karton_cat_title",
      "*karton_list",
      "programma_cat_title",
      "*programma_list",
      "mv_cat_title",
      "*mv_list",
      "recommend_foryou_cat_title",
      "*recommend_foryou"}},
    {"MovieHomeEntity",
     {"*slider",
      "*cattur",
      "recommend_cat_title",
      "*recommend",
      "hot_movie_cat_title",
      "*movie_tv",
      "*toplam",
      "moviecat_title01",
      "*moviecat_list01",
      "moviecat_title02",
      "*moviecat_list02",
      "moviecat_title03",
      "*moviecat_list03",
      "moviecat_title04",
      "*moviecat_list04",
      "moviecat_title05",
      "*moviecat_list05",
      "moviecat_title06",
      "*moviecat_list06",
      "recommend_foryou_title",
      "*recommend_foryou"}},
    {"OperaHomeEntity",
     {"*slider", "*cattur", "recommend_cat_title", "*recommend", "hot_tv_cat_title", "*hot_tv",
      "*toplam", "tvcat_title01", "*tvcat_list01", "tvcat_title02", "*tvcat_list02",
      "tvcat_title03", "*tvcat_list03", "recommend_foryou_title", "*recommend_foryou"}},
    {"CartoonHomeEntity",
     {"*slider", "*recommend", "hot_karton_cat_title", "*hot_karton", "*toplam",
      "recommend_foryou_title", "*recommend_foryou"}},
    {"ProgramHomeEntity",
     {"*slider", "hot_programma_cat_title", "*hot_programma", "recommend_foryou_title",
      "*recommend_foryou"}},
    {"MusicHomeEntity",
     {"*slider", "*recommend", "hot_mv_cat_title", "*hot_mv", "recommend_foryou_title",
      "*recommend_foryou"}},
};

// The null url is deliberate input: it has to be written back as null and not be left out.
const char* card =
    R"({"vid":7,"title":"t","describe":"d","is_vip":1,"item_type":"movie","thumb":"p","url":null})";
// The id is a text here, unlike the integer vid of a card. The param list mixes a number, a text
// and an object with a null, and must come back with its elements unchanged.
const char* banner =
    R"({"id":"12","title":"b","url":"34","content":"c","thumb":"p","action_type":"startmp","param":[1,"x",{"k":null}]})";

// A feed reply with every key of its table in order: titles as texts, lists with one element.
Json fullFeed(const QString& entity) {
    // Keys are added in table order because the full rows expect toJson to produce this same text.
    // A key moved in feedKeys alone makes its row fail.
    Json data = Json::object();
    for (const QString& k : feedKeys.at(entity)) {
        if (!k.startsWith('*')) {
            // Each title gets its own key as value, so a title read from or written to the wrong
            // key shows up as a difference.
            data[k.toStdString()] = k.toStdString();
            continue;
        }
        // Strips the leading '*', which is a marker of the table and not part of the JSON key.
        const std::string key = k.mid(1).toStdString();
        // The star list holds elements of the banner shape, with a text id, and not cards.
        if (key == "slider" || key == "home_recommend_star")
            data[key] = Json::array({fixture(banner)});
        else if (key == "cattur")
            data[key] = Json::array({fixture(R"({"title":"c","type":"movie","cat_id":3})")});
        else
            data[key] = Json::array({fixture(card)});
    }
    return Json{{"code", 1}, {"msg", "ok"}, {"data", data}};
}

// The smallest reply a feed accepts: every list empty, no texts.
Json minimalFeed(const QString& entity) {
    // Titles, code and msg are left out on purpose, so a feed that parses from this shows that
    // they are optional.
    Json data = Json::object();
    for (const QString& k : feedKeys.at(entity))
        if (k.startsWith('*')) data[k.mid(1).toStdString()] = Json::array();
    return Json{{"data", data}};
}

// Turns a built reply back into text, since the table columns carry JSON as QByteArray.
QByteArray bytes(const Json& j) {
    return QByteArray::fromStdString(j.dump());
}

// Numbers the cards by vid from 0 to n - 1 and leaves the other fields at their defaults.
std::vector<CommonItemVideo> cards(int n) {
    std::vector<CommonItemVideo> out;
    for (int i = 0; i < n; ++i) out.push_back(CommonItemVideo{.vid = i});
    return out;
}

// Reduces the rows to their lengths: 13 items become {6, 6, 1}, which is easier to compare and to
// read in a failure.
QList<int> rowSizes(const RecommandRows& rows) {
    QList<int> out;
    for (const auto& r : rows) out << int(r.size());
    return out;
}

}  // namespace

class TestHomeEntities : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data() {
        addRoundTripColumns();
        // Gives one row per feed, so a feed added to feedKeys and codecs is covered without a new
        // row here.
        for (const auto& [entity, keys] : feedKeys)
            QTest::newRow(qPrintable("full " + entity))
                << entity << bytes(fullFeed(entity)) << QByteArray();
        QTest::newRow("tab list")
            << "HomeTopTitleEntity"
            << QByteArray(
                   R"({"code":1,"msg":"","data":{"navbar":[{"title":"a","type":"tv","cat":2}]}})")
            << QByteArray();
        // Unknown keys such as extra are dropped, and the missing ones are written as null, in the
        // tab as well as at the top.
        QTest::newRow("tab with keys missing")
            << "HomeTopTitleEntity"
            << QByteArray(R"({"data":{"navbar":[{"title":"a"}],"extra":1}})")
            << QByteArray(
                   R"({"code":null,"msg":null,"data":{"navbar":[{"title":"a","type":null,"cat":null}]}})");
        QTest::newRow("further page")
            << "HomeRecommandLoadMore"
            << QByteArray(R"({"code":1,"msg":"","data":{"recommend_foryou":[]}})") << QByteArray();
        // A null cat_id counts as absent, so cat is used. The value is written under cat_id, and
        // cat itself does not reappear.
        QTest::newRow("cattur falls back to cat")
            << "Cattur" << QByteArray(R"({"title":"c","type":"t","cat_id":null,"cat":5})")
            << QByteArray(R"({"title":"c","type":"t","cat_id":5})");
        // With both keys present cat_id wins whatever their order in the JSON; here cat comes
        // first and still loses.
        QTest::newRow("cattur prefers cat_id")
            << "Cattur" << QByteArray(R"({"cat":5,"cat_id":3})")
            << QByteArray(R"({"title":null,"type":null,"cat_id":3})");
        // A missing param becomes null and not an empty list, unlike the lists of a view.
        QTest::newRow("banner with text id, param missing")
            << "MySliderDate" << QByteArray(R"({"id":"12"})")
            << QByteArray(
                   R"({"id":"12","title":null,"url":null,"content":null,"thumb":null,"action_type":null,"param":null})");
    }
    void roundTrip() { checkRoundTrip(codecs); }

    // Makes sure that the minimal reply is valid for each feed. The reject rows rely on this: they
    // damage one key of it and expect the error to be at that key.
    void acceptsMinimalFeeds() {
        for (const auto& [entity, keys] : feedKeys) {
            const Outcome out = codecs.at(entity)(minimalFeed(entity));
            QVERIFY2(out.ok, qPrintable(entity + " at " + out.errorPath));
        }
        // A main feed without its recommended-for-you title parses with no title.
        auto main = HomeRecommandEntity::fromJson(minimalFeed("HomeRecommandEntity"));
        QVERIFY(!main.data.recommendForyouCatTitle);
    }

    void rejects_data() {
        addRejectColumns();
        // Every list of every feed is required.
        for (const auto& [entity, keys] : feedKeys)
            for (const QString& k : keys)
                if (k.startsWith('*')) {
                    // Starts from a new reply for each key, so exactly one list is missing per
                    // row. MusicHomeEntity, for example, yields four rows: slider, recommend,
                    // hot_mv and recommend_foryou.
                    Json j = minimalFeed(entity);
                    j["data"].erase(k.mid(1).toStdString());
                    QTest::newRow(qPrintable(entity + " without " + k.mid(1)))
                        << entity << bytes(j) << "data." + k.mid(1);
                }
        // Sets one key of a minimal reply, replacing the empty list or adding a title. The value
        // is JSON text, so "3" stands for the number 3 and a text would need its own quotes.
        auto feedWith = [](const QString& entity, const char* key, const char* value) {
            Json j = minimalFeed(entity);
            j["data"][key] = fixture(value);
            return bytes(j);
        };
        // The first banner is valid, so the path has to point at index 1.
        QTest::newRow("banner id as a number")
            << "HomeRecommandEntity"
            << feedWith("HomeRecommandEntity", "slider", R"([{"id":"1"},{"id":12}])")
            << "data.slider[1].id";
        QTest::newRow("banner param not a list")
            << "MovieHomeEntity" << feedWith("MovieHomeEntity", "slider", R"([{"param":{}}])")
            << "data.slider[0].param";
        QTest::newRow("star id as a number")
            << "HomeRecommandEntity"
            << feedWith("HomeRecommandEntity", "home_recommend_star", R"([{"id":3}])")
            << "data.home_recommend_star[0].id";
        // The inner array is an element of the list, so the error is at data.hot_mv[0] and not at
        // the list itself.
        QTest::newRow("list element not an object")
            << "MusicHomeEntity" << feedWith("MusicHomeEntity", "hot_mv", "[[]]")
            << "data.hot_mv[0]";
        QTest::newRow("title as a number")
            << "ProgramHomeEntity" << feedWith("ProgramHomeEntity", "recommend_foryou_title", "3")
            << "data.recommend_foryou_title";
        QTest::newRow("cattur id as text")
            << "OperaHomeEntity" << feedWith("OperaHomeEntity", "cattur", R"([{"cat_id":"3"}])")
            << "data.cattur[0].cat_id";
        // Without a cat_id the fallback is read, and the path names the key that was actually
        // read, cat.
        QTest::newRow("cattur fallback as text")
            << "OperaHomeEntity" << feedWith("OperaHomeEntity", "cattur", R"([{"cat":"3"}])")
            << "data.cattur[0].cat";
        QTest::newRow("feed without data")
            << "CartoonHomeEntity" << QByteArray(R"({"code":1})") << "data";
        QTest::newRow("feed data null")
            << "CartoonHomeEntity" << QByteArray(R"({"data":null})") << "data";
        QTest::newRow("tab list without navbar")
            << "HomeTopTitleEntity" << QByteArray(R"({"data":{}})") << "data.navbar";
        QTest::newRow("tab cat as text")
            << "HomeTopTitleEntity" << QByteArray(R"({"data":{"navbar":[{"cat":"2"}]}})")
            << "data.navbar[0].cat";
        // A missing code is accepted, as the minimal replies show, but one that is present must
        // have the right type.
        QTest::newRow("code as text")
            << "HomeTopTitleEntity" << QByteArray(R"({"code":"1","data":{"navbar":[]}})") << "code";
        QTest::newRow("further page without items")
            << "HomeRecommandLoadMore" << QByteArray(R"({"data":{}})") << "data.recommend_foryou";
    }
    void rejects() { checkRejected(codecs); }

    // The counts sit around multiples of six, where a wrong split would leave an empty row or lose
    // an item: 12 must give {6, 6} without a third row, 13 gives {6, 6, 1}.
    void rows_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("six") << 6 << QList<int>{6};
        QTest::newRow("seven") << 7 << QList<int>{6, 1};
        QTest::newRow("twelve") << 12 << QList<int>{6, 6};
        QTest::newRow("thirteen") << 13 << QList<int>{6, 6, 1};
    }
    void rows() {
        QFETCH(int, count);
        QFETCH(QList<int>, sizes);
        Json j = minimalFeed("MovieHomeEntity");
        Json items = Json::array();
        for (int i = 0; i < count; ++i) items.push_back(Json{{"vid", i}});
        j["data"]["recommend_foryou"] = items;
        // Parsing alone has to fill the rows; addRecommandItem is not called here.
        const auto e = MovieHomeEntity::fromJson(j);
        QCOMPARE(rowSizes(e.data.loadMoreRecommandItems), sizes);
        // The rows hold the items in their order.
        int next = 0;
        // The counter runs on across the rows, so the second row has to start with vid 6. The
        // sizes alone would not reveal swapped items.
        for (const auto& row : e.data.loadMoreRecommandItems)
            for (const auto& item : row) QCOMPARE(*item.vid, qint64(next++));
        // Confirms that the loop saw the full number of items and did not pass because the rows
        // were empty.
        QCOMPARE(next, count);
    }

    // Built without fromJson, so the rows start out empty and the first page has to be added by
    // hand.
    void furtherPageStartsNewRows() {
        ProgramHomeData data{.recommendForyou = cards(13)};
        data.addRecommandItem(data.recommendForyou);
        // The last row holds a single item at this point. The new page does not fill it up but
        // starts a row of its own, so 7 more items add rows of 6 and 1.
        data.addRecommandItem(cards(7));
        // The parentheses around the list are needed because the macro would otherwise split its
        // arguments at the commas inside the braces.
        QCOMPARE(rowSizes(data.loadMoreRecommandItems), (QList<int>{6, 6, 1, 6, 1}));
        // Added pages go into the rows only; recommendForyou still holds the 13 items of the first
        // page.
        QCOMPARE(data.recommendForyou.size(), std::size_t(13));
        // An empty page must not add an empty row, so the count stays at five.
        data.addRecommandItem({});
        QCOMPARE(data.loadMoreRecommandItems.size(), std::size_t(5));
    }

    // An unset data still has to be written as an object with an empty navbar, because the parser
    // refuses a reply without one.
    void placeholderTabList() {
        const HomeTopTitleEntity start{.code = 200, .msg = "", .data = {}};
        QCOMPARE(QString::fromStdString(start.toJson().dump()),
                 QString(R"({"code":200,"msg":"","data":{"navbar":[]}})"));
    }
};

QTEST_GUILESS_MAIN(TestHomeEntities)
#include "test_home_entities.moc"
