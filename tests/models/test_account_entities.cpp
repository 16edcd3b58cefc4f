/*
 * Checks how the VIP, payment, help and update entities read and write JSON. The table tests name
 * an entity per row, look up its parser in codecs and hand over to the shared checkers, which
 * compare either the JSON written back or the path of the parse error. Small helpers wrap a
 * fragment in a complete reply, so that a row spells out just the part under test. Two further
 * tests work on the structs directly: one writes a parsed list and reads it again, the other
 * serializes structs that were never parsed.
 */
#include "entity_test_support.h"

#include "models/app_update_entity.h"
#include "models/pay_qr_code.h"
#include "models/user_help_entity.h"
#include "models/vip_list_entity.h"

using kit::json::Json;

namespace {

// The keys are the strings used in the "entity" column. A row with a name that is absent here
// fails before its fixture is parsed.
const Codecs codecs = {
    {"VipListEntity", parseAndWrite<VipListEntity>},
    {"PayQRCode", parseAndWrite<PayQRCode>},
    {"UserHelpEntity", parseAndWrite<UserHelpEntity>},
    {"AppUpdateEntity", parseAndWrite<AppUpdateEntity>},
};

// Keys stand in the order toJson writes them, because the round trip rows compare the output with
// this text.
const char* vipInfo =
    R"({"uid":"3","nickname":"n","thumb":"p","vip_status":"1","vip_end_time":"2030"})";
// Prices are texts while id and check are integers. The rejecting rows flip one of these by text
// replacement, so its spelling here matters: were "25" changed to "26", the replace for price
// would match nothing and the row would hold a valid plan.
const char* plan =
    R"({"id":1,"title":"a","infos":"i","infos_min":"j","infos_max":"k","org_price":"30","price":"25","check":1})";

// The argument goes between the list brackets as raw JSON: "" gives an empty list, and several
// plans need their own commas.
QByteArray vip(const QByteArray& plans) {
    return QByteArray(R"({"code":1,"msg":"","data":{"info":)") + vipInfo + R"(,"list":[)" + plans +
           "]}}";
}
// Takes raw JSON as well, so one argument can hold two comma-separated entries, as the row that
// fails in data[1] does.
QByteArray update(const QByteArray& entry) {
    return R"({"code":1,"msg":"","data":[)" + entry + "]}";
}

}  // namespace

class TestAccountEntities : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data() {
        addRoundTripColumns();
        // The replace works on a temporary copy, so plan keeps id 1 and the list holds ids 1 and
        // 2. The empty last column means the input is also the expected output.
        QTest::newRow("plans") << "VipListEntity"
                               << vip(QByteArray(plan) + "," +
                                      QByteArray(plan).replace("\"id\":1", "\"id\":2"))
                               << QByteArray();
        QTest::newRow("no plans") << "VipListEntity" << vip("") << QByteArray();
        // The escaped slashes do no harm to the comparison: the expected text is decoded and
        // dumped too, so both sides use the same spelling.
        QTest::newRow("payment code")
            << "PayQRCode"
            << QByteArray(
                   R"({"code":1,"msg":"","data":{"code_url":"weixin:\/\/wxpay\/x","out_trade_no":"42"}})")
            << QByteArray();
        QTest::newRow("help")
            << "UserHelpEntity"
            << QByteArray(
                   R"({"code":1,"msg":"","data":[{"id":1,"title":"t","content":"c"},{"id":2,"title":"u","content":"d"}]})")
            << QByteArray();
        QTest::newRow("update")
            << "AppUpdateEntity"
            << update(
                   R"({"title":"t","v_code":"1.2.3","version_code":"7","param":[{"name":"1","value":"https:\/\/x\/velmor.exe"}]})")
            << QByteArray();
        // An empty text becomes "0", yet null or a missing key is an error, as the reject rows
        // below show. The absent title and v_code come back as explicit nulls.
        QTest::newRow("empty build number reads as 0")
            << "AppUpdateEntity" << update(R"({"version_code":"","param":[]})")
            << update(R"({"title":null,"v_code":null,"version_code":"0","param":[]})");
    }
    void roundTrip() { checkRoundTrip(codecs); }

    void rejects_data() {
        addRejectColumns();
        QTest::newRow("update entry without version_code")
            << "AppUpdateEntity" << update(R"({"param":[]})") << "data[0].version_code";
        QTest::newRow("version_code null")
            << "AppUpdateEntity" << update(R"({"version_code":null,"param":[]})")
            << "data[0].version_code";
        // The text "7" is accepted in the update row above, so it is the JSON type that fails
        // here, not the value.
        QTest::newRow("version_code a number")
            << "AppUpdateEntity" << update(R"({"version_code":7,"param":[]})")
            << "data[0].version_code";
        QTest::newRow("update entry without param")
            << "AppUpdateEntity" << update(R"({"version_code":"1"})") << "data[0].param";
        // The first entry is valid and the fault sits in the second, which proves that the path
        // carries the real index.
        QTest::newRow("param value a number")
            << "AppUpdateEntity"
            << update(
                   R"({"version_code":"1","param":[]},{"version_code":"1","param":[{"value":1}]})")
            << "data[1].param[0].value";
        QTest::newRow("update without data")
            << "AppUpdateEntity" << QByteArray(R"({"code":2,"msg":"x"})") << "data";
        QTest::newRow("update data an object")
            << "AppUpdateEntity" << QByteArray(R"({"data":{}})") << "data";
        // The body is valid JSON, so the fixture decodes; the entity then fails at the root, whose
        // path is empty.
        QTest::newRow("update body not an object")
            << "AppUpdateEntity" << QByteArray(R"("502")") << "";
        QTest::newRow("help data an object")
            << "UserHelpEntity" << QByteArray(R"({"data":{"id":1}})") << "data";
        QTest::newRow("help id as text")
            << "UserHelpEntity" << QByteArray(R"({"data":[{"id":"1"}]})") << "data[0].id";
        QTest::newRow("vip without info")
            << "VipListEntity" << QByteArray(R"({"data":{"list":[]}})") << "data.info";
        // An empty info object is accepted, so the error has to come from the missing list.
        QTest::newRow("vip without plans")
            << "VipListEntity" << QByteArray(R"({"data":{"info":{}}})") << "data.list";
        QTest::newRow("vip uid a number")
            << "VipListEntity" << QByteArray(R"({"data":{"info":{"uid":3},"list":[]}})")
            << "data.info.uid";
        // The pattern includes the quotes, which turns the text "25" into the number 25.
        QTest::newRow("price a number")
            << "VipListEntity" << vip(QByteArray(plan).replace(R"("25")", "25"))
            << "data.list[0].price";
        QTest::newRow("org_price a number")
            << "VipListEntity" << vip(QByteArray(plan).replace(R"("30")", "30"))
            << "data.list[0].org_price";
        QTest::newRow("plan id as text")
            << "VipListEntity" << vip(QByteArray(plan).replace("\"id\":1", "\"id\":\"1\""))
            << "data.list[0].id";
        QTest::newRow("plan check as text")
            << "VipListEntity" << vip(QByteArray(plan).replace("\"check\":1", "\"check\":\"1\""))
            << "data.list[0].check";
        QTest::newRow("payment without data")
            << "PayQRCode" << QByteArray(R"({"code":1})") << "data";
        QTest::newRow("payment code_url a number")
            << "PayQRCode" << QByteArray(R"({"data":{"code_url":1}})") << "data.code_url";
    }
    void rejects() { checkRejected(codecs); }

    // Uses a second plan with just id and price, so fields that were never sent also go through
    // writing and reading.
    void vipWrittenAndReadAgain() {
        auto first = VipListEntity::fromJson(
            fixture(vip(QByteArray(plan) + "," + R"({"id":2,"price":"9"})")));
        QVERIFY(!first.data.list1[0].selected);
        first.data.list1[1].selected = true;  // a page flag, not part of the reply
        const auto again = VipListEntity::fromJson(first.toJson());
        QCOMPARE(again.data.list1.size(), std::size_t(2));
        QCOMPARE(*again.data.list1[0].id, qint64(1));
        QCOMPARE(*again.data.list1[1].price, QStringLiteral("9"));
        // The flag was set before writing, so false here shows that toJson left it out and that
        // parsing starts it at false.
        QVERIFY(!again.data.list1[1].selected);
        QCOMPARE(again.toJson().dump(), first.toJson().dump());
    }

    // These structs are filled in by hand. Empty texts must be written as "", unlike unset fields,
    // which come out as null.
    void placeholders() {
        const VipUserInfo info{
            .uid = "0", .nickname = "", .thumb = "", .vipStatus = "0", .vipEndTime = ""};
        QCOMPARE(
            QString::fromStdString(info.toJson().dump()),
            QString(R"({"uid":"0","nickname":"","thumb":"","vip_status":"0","vip_end_time":""})"));
        const PayQRCode pay{.code = 200, .msg = "", .data = {.codeUrl = "", .outTradeNo = ""}};
        QCOMPARE(QString::fromStdString(pay.toJson().dump()),
                 QString(R"({"code":200,"msg":"","data":{"code_url":"","out_trade_no":""}})"));
    }
};

// Runs on a core application without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountEntities)
#include "test_account_entities.moc"
