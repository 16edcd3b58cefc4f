/*
 * Checks the JSON handling of the video detail and comment replies, both as whole replies and as
 * the parts they are built from. Table rows go through codecs to the shared round trip and reject
 * checkers, and the fixture helpers supply the required surroundings of the fragment under test.
 * Separate tests cover what a plain comparison of JSON does not show: the replacement of &nbsp; in
 * the content, the episode type given as number or text, and selection flags that stay out of the
 * output. The last test serializes structs that were built without parsing.
 */
#include "entity_test_support.h"

#include "models/comment_list_entity.h"
#include "models/video_detail_entity.h"

using kit::json::Json;

namespace {

// Parts are registered next to the whole replies, and an error path starts at whatever was parsed:
// a bad content is "content" for a View but "data.view.content" for a VideoDetailEntity.
const Codecs codecs = {
    {"VideoDetailEntity", parseAndWrite<VideoDetailEntity>},
    {"View", parseAndWrite<View>},
    {"CommonItemVideo", parseAndWrite<CommonItemVideo>},
    {"ActorList", parseAndWrite<ActorList>},
    {"ChildList", parseAndWrite<ChildList>},
    {"CommentListEntity", parseAndWrite<CommentListEntity>},
    {"CommentList", parseAndWrite<CommentList>},
};

// A view with every key, in the order toJson writes them.
const char* fullView =
    R"({"id":9,"title":"T","info":"i","user_is_vip":0,"infos":"j","cat_name":"c","city_name":"r","age_name":"2020",)"
    R"("score":8.5,"comment":3,"up_time":"u","is_vip":true,"item_type":"tv","content":"x y","thumb":"p",)"
    R"("is_collection":"0","ad01":{"id":"5","title":"a","url":"u","content":"c","thumb":"p","action_type":"startmp"},)"
    R"("actor_list":[{"vid":4,"title":"s","describe":"d","is_vip":1,"item_type":"star","thumb":"p"}],)"
    R"("child_list":[{"vid":1,"item_player":2,"index":1,"free_time":360,"url":"m","icon":0,"type":"1"}]})";

// What toJson writes for a View that was given nothing but content. The fields fall into two
// groups: info, infos, ad01 and the two lists get real defaults, the others stay null. The content
// "a  b" is the result of the nbsp rows; the row for a whole detail replaces it with an empty
// text, so the two spaces must stay as they are.
const char* viewDefaults =
    R"({"id":null,"title":null,"info":"","user_is_vip":null,"infos":"","cat_name":null,"city_name":null,)"
    R"("age_name":null,"score":null,"comment":null,"up_time":null,"is_vip":null,"item_type":null,"content":"a  b",)"
    R"("thumb":null,"is_collection":null,)"
    R"("ad01":{"id":"0","title":"","url":"","content":"","thumb":"","action_type":""},"actor_list":[],"child_list":[]})";

// Here children_list is a text that happens to contain brackets, not a JSON list, and vip_status
// is a text while support_status is a boolean. The reject rows below try the other kinds.
const char* fullComment =
    R"({"id":1,"vid":9,"user_name":"n","thumb":"p","support":4,"support_status":true,"update_time":"t",)"
    R"("vip_status":"1","content":"c","children_list":"[]"})";

// Adds the required content, so that a row fails on its own field and not on a missing content.
// The argument must not be empty, since the comma before it would then leave invalid JSON.
QByteArray view(const QByteArray& fields) {
    return "{\"content\":\"\"," + fields + "}";
}
// Expects whole "key":value pairs, separated by commas, and not just the values.
QByteArray detail(const QByteArray& dataFields) {
    return R"({"code":1,"msg":"","data":{)" + dataFields + "}}";
}
// Puts one comment into an otherwise valid page, so its errors are found under
// data.comment_list[0].
QByteArray comments(const QByteArray& comment) {
    return R"({"code":1,"msg":"","data":{"comment":1,"comment_list":[)" + comment + "]}}";
}

}  // namespace

class TestDetailEntities : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data() {
        addRoundTripColumns();
        // Each key is present and in writing order, so the reply must come back unchanged and
        // needs no expected text of its own.
        QTest::newRow("full detail")
            << "VideoDetailEntity"
            << detail(
                   QByteArray(R"("view":)") + fullView +
                   R"(,"toplam":[{"vid":9,"title":"a","chack":1,"index":2}],)"
                   R"("relevant_list":[{"vid":3,"title":"r","describe":"","is_vip":0,"item_type":"tv","thumb":"p","url":"8"}])")
            << QByteArray();
        // Covers both ways a list can be absent: toplam is null and relevant_list is missing, and
        // each is written as an empty list.
        QTest::newRow("detail lists default to empty")
            << "VideoDetailEntity" << detail(R"("view":{"content":""},"toplam":null)")
            << QByteArray(R"({"code":1,"msg":"","data":{"view":)") +
                   QByteArray(viewDefaults).replace("a  b", "") +
                   R"(,"toplam":[],"relevant_list":[]}})";
        // Two entities in a row become two spaces; they are not merged into one.
        QTest::newRow("view defaults, nbsp replaced")
            << "View" << QByteArray(R"({"content":"a&nbsp;&nbsp;b"})") << QByteArray(viewDefaults);
        // An explicit null must give the same result as a missing key for these four fields, hence
        // the same expected text as the row before.
        QTest::newRow("view nulls take defaults too")
            << "View"
            << QByteArray(
                   R"({"content":"a&nbsp;&nbsp;b","info":null,"infos":null,"ad01":null,"actor_list":null})")
            << QByteArray(viewDefaults);
        // The score keeps its kind: a real, an integer and a text each come back as they went in.
        QTest::newRow("score as integer")
            << "View" << QByteArray(fullView).replace(R"("score":8.5)", R"("score":8)")
            << QByteArray();
        // The text "8.0" must not turn into a number on the way, which would lose both its quotes
        // and its kind.
        QTest::newRow("score as text")
            << "View" << QByteArray(fullView).replace(R"("score":8.5)", R"("score":"8.0")")
            << QByteArray();
        // The unknown key extra is dropped, while known keys that were not sent are written as
        // null.
        QTest::newRow("card without item_type and url")
            << "CommonItemVideo" << QByteArray(R"({"vid":null,"is_vip":1,"extra":[1]})")
            << QByteArray(
                   R"({"vid":null,"title":null,"describe":null,"is_vip":1,"item_type":null,"thumb":null,"url":null})");
        QTest::newRow("actor takes an integer is_vip")
            << "ActorList" << QByteArray(R"({"is_vip":1})")
            << QByteArray(
                   R"({"vid":null,"title":null,"describe":null,"is_vip":1,"item_type":null,"thumb":null})");
        // The number 1 comes back as a number; the full view holds the same type as the text "1",
        // which is kept as well.
        QTest::newRow("episode type kept as sent")
            << "ChildList" << QByteArray(R"({"type":1})")
            << QByteArray(
                   R"({"vid":null,"item_player":null,"index":null,"free_time":null,"url":null,"icon":null,"type":1})");
        // Comments: the body field is written back under "data".
        QTest::newRow("full comment page")
            << "CommentListEntity" << comments(fullComment) << QByteArray();
        // The count is carried over as sent and not derived from the list: 12 stays 12 although
        // the list is empty. The missing code and msg are written as null.
        QTest::newRow("empty comment page keeps the count")
            << "CommentListEntity" << QByteArray(R"({"data":{"comment":12,"comment_list":[]}})")
            << QByteArray(R"({"code":null,"msg":null,"data":{"comment":12,"comment_list":[]}})");
        // A null support_status stays null and does not become false, so "not sent" and "not
        // supported" remain distinct.
        QTest::newRow("comment nulls")
            << "CommentList" << QByteArray(R"({"support_status":null,"children_list":null})")
            << QByteArray(
                   R"({"id":null,"vid":null,"user_name":null,"thumb":null,"support":null,"support_status":null,)"
                   R"("update_time":null,"vip_status":null,"content":null,"children_list":null})");
    }
    void roundTrip() { checkRoundTrip(codecs); }

    void rejects_data() {
        addRejectColumns();
        QTest::newRow("detail without view")
            << "VideoDetailEntity" << detail(R"("toplam":[])") << "data.view";
        // The view has no default, so null fails here, whereas a null toplam becomes an empty
        // list.
        QTest::newRow("view null")
            << "VideoDetailEntity" << detail(R"("view":null)") << "data.view";
        QTest::newRow("data an empty array")
            << "VideoDetailEntity" << QByteArray(R"({"code":1,"data":[]})") << "data";
        QTest::newRow("view without content")
            << "VideoDetailEntity" << detail(R"("view":{"title":"x"})") << "data.view.content";
        QTest::newRow("content as a number")
            << "View" << QByteArray(R"({"content":1})") << "content";
        // In a View is_vip is a boolean, while cards and actors take an integer under the same
        // key. The rows further down check the reverse case for those two.
        QTest::newRow("view is_vip as integer") << "View" << view(R"("is_vip":1)") << "is_vip";
        // Null would give the default ad01, but an empty array is a wrong type and is not treated
        // as absent.
        QTest::newRow("ad01 an empty array")
            << "VideoDetailEntity" << detail(R"("view":{"content":"","ad01":[]})")
            << "data.view.ad01";
        // The default id is the text "0", yet the number 0 is refused.
        QTest::newRow("ad01 id as a number") << "View" << view(R"("ad01":{"id":0})") << "ad01.id";
        QTest::newRow("info as a number") << "View" << view(R"("info":1)") << "info";
        // Both fields are in one fixture, so the path has to name id: a null score passes, and 1.5
        // is no integer.
        QTest::newRow("score null is fine, id real is not")
            << "View" << view(R"("score":null,"id":1.5)") << "id";
        // The empty object is a valid episode because its fields are optional, so the error is
        // reported for the element at index 1.
        QTest::newRow("episode not an object")
            << "VideoDetailEntity" << detail(R"("view":{"content":"","child_list":[{},3]})")
            << "data.view.child_list[1]";
        QTest::newRow("actor list an object")
            << "View" << view(R"("actor_list":{})") << "actor_list";
        QTest::newRow("related card with text vid")
            << "VideoDetailEntity"
            << detail(R"("view":{"content":""},"relevant_list":[{"vid":"3"}])")
            << "data.relevant_list[0].vid";
        QTest::newRow("album entry chack as text")
            << "VideoDetailEntity" << detail(R"("view":{"content":""},"toplam":[{"chack":"1"}])")
            << "data.toplam[0].chack";
        // 3.0 has a whole value but is a real in JSON, and the kind decides.
        QTest::newRow("card vid real")
            << "CommonItemVideo" << QByteArray(R"({"vid":3.0})") << "vid";
        // This is 2^63, one more than the largest int64 (9223372036854775807), so it must be
        // refused and not wrap to a negative id.
        QTest::newRow("card vid beyond int64")
            << "CommonItemVideo" << QByteArray(R"({"vid":9223372036854775808})") << "vid";
        QTest::newRow("card is_vip true/false")
            << "CommonItemVideo" << QByteArray(R"({"is_vip":true})") << "is_vip";
        QTest::newRow("card url as a number")
            << "CommonItemVideo" << QByteArray(R"({"url":8})") << "url";
        QTest::newRow("actor is_vip true/false")
            << "ActorList" << QByteArray(R"({"is_vip":false})") << "is_vip";
        QTest::newRow("free_time as text")
            << "ChildList" << QByteArray(R"({"free_time":"60"})") << "free_time";
        // Comments
        QTest::newRow("comments without data")
            << "CommentListEntity" << QByteArray(R"({"code":1})") << "data";
        QTest::newRow("comments without list")
            << "CommentListEntity" << QByteArray(R"({"data":{"comment":1}})")
            << "data.comment_list";
        // The text "[]" passes in fullComment; a real list does not, even when it is empty.
        QTest::newRow("children_list an array")
            << "CommentListEntity" << comments(R"({"children_list":[]})")
            << "data.comment_list[0].children_list";
        QTest::newRow("vip_status an integer")
            << "CommentListEntity" << comments(R"({"vip_status":1})")
            << "data.comment_list[0].vip_status";
        // A boolean is required here: neither 0 nor, in the next row, 1 is converted.
        QTest::newRow("support_status 0")
            << "CommentListEntity" << comments(R"({"support_status":0})")
            << "data.comment_list[0].support_status";
        QTest::newRow("support_status 1")
            << "CommentListEntity" << comments(R"({"support_status":1})")
            << "data.comment_list[0].support_status";
        QTest::newRow("comment count as text")
            << "CommentListEntity" << QByteArray(R"({"data":{"comment":"1","comment_list":[]}})")
            << "data.comment";
    }
    void rejects() { checkRejected(codecs); }

    // Rows give the content as sent and as it must read after View::fromJson.
    void contentSpaces_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("twice in a row") << "a&nbsp;&nbsp;b"
                                        << "a  b";
        // The first six characters become a space. The remaining "nbsp;" has no ampersand left, so
        // it stays as text.
        QTest::newRow("left to right, no overlap") << "&nbsp;nbsp;"
                                                   << " nbsp;";
        // The first ampersand does not start a match and is kept; the match begins at the second
        // one, and the extra semicolon is left behind.
        QTest::newRow("after a stray ampersand") << "&&nbsp;;"
                                                 << "& ;";
        // Without the closing semicolon nothing is replaced.
        QTest::newRow("incomplete") << "&nbsp"
                                    << "&nbsp";
        QTest::newRow("upper case stays") << "&NBSP;"
                                          << "&NBSP;";
    }
    // Builds the object directly instead of decoding a fixture, so the content needs no JSON
    // escaping.
    void contentSpaces() {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(View::fromJson(Json{{"content", content.toStdString()}}).content, expected);
    }

    // The type column holds raw JSON, quotes included, so that 1 and "1" are different inputs with
    // the same expected answers. The other two columns are the results of typeIs(1) and typeIs(0).
    void episodeTypeEitherWay_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("free");
        QTest::newRow("1") << QByteArray("1") << true << false;
        QTest::newRow("\"1\"") << QByteArray(R"("1")") << true << false;
        QTest::newRow("0") << QByteArray("0") << false << true;
        QTest::newRow("\"0\"") << QByteArray(R"("0")") << false << true;
        // Neither answer holds for 2 or null, so code using typeIs must not take "not limited" to
        // mean "free".
        QTest::newRow("2") << QByteArray("2") << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false;
        // A boolean is not read as 1, although it would convert to it in C++.
        QTest::newRow("true") << QByteArray("true") << false << false;
    }
    void episodeTypeEitherWay() {
        QFETCH(QByteArray, type);
        QFETCH(bool, limited);
        QFETCH(bool, free);
        const auto episode = ChildList::fromJson(fixture("{\"type\":" + type + "}"));
        QCOMPARE(episode.typeIs(1), limited);
        QCOMPARE(episode.typeIs(0), free);
    }

    // Sets the flags on a copy, so that the untouched original serves as the reference for the
    // written JSON.
    void selectionFlagsStartFalseAndStayOutOfJson() {
        const auto d =
            VideoDetailEntity::fromJson(fixture(detail(QByteArray(R"("view":)") + fullView)));
        QVERIFY(!d.data.view.actorList.at(0).selected);
        QVERIFY(!d.data.view.childList.at(0).selected);
        auto v = d.data.view;
        v.childList[0].selected = true;
        v.actorList[0].selected = true;
        QCOMPARE(v.toJson().dump(), d.data.view.toJson().dump());
        // Looks for the key itself, in addition to the comparison of the two dumps above.
        QVERIFY(!v.childList[0].toJson().contains("selected"));
    }

    // With data left at {}, the lists must still be written as [] and not as null. The detail is
    // checked at two lists, the shorter comment page as a whole.
    void placeholdersFromFieldValues() {
        const VideoDetailEntity detail{.code = 200, .msg = "", .data = {}};
        const Json j = detail.toJson();
        QCOMPARE(j["data"]["view"]["child_list"].dump(), std::string("[]"));
        QCOMPARE(j["data"]["toplam"].dump(), std::string("[]"));
        const CommentListEntity start{
            .code = 200, .msg = "", .commentData = {.comment = 0, .commentList = {}}};
        QCOMPARE(QString::fromStdString(start.toJson().dump()),
                 QString(R"({"code":200,"msg":"","data":{"comment":0,"comment_list":[]}})"));
    }
};

// The test class is declared in this .cpp file, so its .moc has to be included here for the slots
// to be found.
QTEST_GUILESS_MAIN(TestDetailEntities)
#include "test_detail_entities.moc"
