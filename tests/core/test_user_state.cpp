/*
 * Exercises user-state helpers on top of the settings store: the bound language, the VIP rule, the
 * choice between a network widget and its fallback, and the conversion of a JSON value to an
 * integer. The store is one process-wide instance, so isolation comes from init() and cleanup(),
 * which Qt Test runs around each test function and each data row. The tests write raw values into
 * the store and read them back through the helpers, or the other way round.
 */
#include "kit/translations.h"
#include "lang/messages.h"
#include "services/paths.h"
#include "services/settings_store.h"
#include "tools/global_storage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <limits>
#include <memory>

using Json = nlohmann::ordered_json;
using services::SettingsStore;

namespace {
SettingsStore& store() {
    return SettingsStore::instance();
}
}  // namespace

class UserStateTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;

  private slots:
    void init() {
        // The root has to be chosen before store().init(), so that the store starts on the new
        // temporary folder and not on the one used before.
        root_ = std::make_unique<QTemporaryDir>();
        services::paths::useTestRoot(root_->path());
        store().init();
    }
    void cleanup() {
        // Flushed while the test root is still set and root_ still holds its folder; the folder is
        // only replaced by the next init().
        store().flush();
        services::paths::useTestRoot({});
    }

    void firstRun() {
        GlobalStorage storage;
        QCOMPARE(storage.lang(), QString("ug"));
        QVERIFY(!userIsVip());
        // Binding isFirstLang leaves nothing behind.
        QVERIFY(!store().contains(SettingsKeys::isFirstLang));
    }

    void langIsBoundToTheStore() {
        GlobalStorage storage;
        storage.setLang("zh");
        QCOMPARE(store().text(SettingsKeys::lang), QString("zh"));
        QCOMPARE(GlobalStorage().lang(), QString("zh"));
        // The same storage object returned "zh" a moment ago. Falling back to "ug" now shows that
        // lang() reads the store on each call and keeps no copy.
        store().setValue(SettingsKeys::lang, 3);  // not a text: absent
        QCOMPARE(storage.lang(), QString("ug"));
    }

    void vipFlag_data() {
        // QVariant columns let a row carry an absent value (an invalid QVariant) or a wrong type.
        // Only two stored booleans that are both true give VIP; the text "true" and the number 1
        // are not converted.
        QTest::addColumn<QVariant>("isLogin");
        QTest::addColumn<QVariant>("isVip");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << false;
        QTest::newRow("logged in, isVip never written") << QVariant(true) << QVariant() << false;
        QTest::newRow("logged out, isVip true") << QVariant(false) << QVariant(true) << false;
        QTest::newRow("isLogin absent, isVip true") << QVariant() << QVariant(true) << false;
        QTest::newRow("logged in, not vip") << QVariant(true) << QVariant(false) << false;
        QTest::newRow("logged in, vip") << QVariant(true) << QVariant(true) << true;
        QTest::newRow("isVip stored as a text") << QVariant(true) << QVariant("true") << false;
        QTest::newRow("isLogin stored as a number") << QVariant(1) << QVariant(true) << false;
    }
    void vipFlag() {
        QFETCH(QVariant, isLogin);
        QFETCH(QVariant, isVip);
        QFETCH(bool, expected);
        store().setValue(SettingsKeys::isLogin, isLogin);
        store().setValue(SettingsKeys::isVip, isVip);
        QCOMPARE(::userIsVip(), expected);
    }

    void saveVipStateWritesTheFlag() {
        // The login flag comes first because userIsVip() needs both flags; saveVipState() alone
        // would not make it true.
        store().setValue(SettingsKeys::isLogin, true);
        saveVipState(true);
        QCOMPARE(store().boolean(SettingsKeys::isVip), true);
        QVERIFY(::userIsVip());
        saveVipState(false);
        QVERIFY(!::userIsVip());
    }

    void ifWidgetPicksByAddress_data() {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("view");
        QTest::newRow("missing") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("capital HTTP") << std::optional<QString>("HTTP://a/b.png") << false;
        QTest::newRow("relative") << std::optional<QString>("/img/a.png") << false;
        QTest::newRow("http") << std::optional<QString>("http://a/b.png") << true;
        QTest::newRow("https") << std::optional<QString>("https://a/b.png") << true;
    }
    void ifWidgetPicksByAddress() {
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, view);
        // Ownership of both widgets moves into IfWidget, so QPointer is used to watch them: it
        // turns null when its widget is destroyed.
        QPointer<QWidget> shown;
        QPointer<QWidget> fallback;
        auto a = std::make_unique<QWidget>();
        auto b = std::make_unique<QWidget>();
        shown = a.get();
        fallback = b.get();
        std::unique_ptr<QWidget> chosen = IfWidget(url, std::move(a), std::move(b));
        QCOMPARE(chosen.get(), view ? shown.data() : fallback.data());
        // The one not chosen is gone, not leaked.
        QVERIFY(view ? fallback.isNull() : shown.isNull());
        // "Nothing" as the fallback.
        QCOMPARE(IfWidget(url, std::make_unique<QWidget>(), std::unique_ptr<QWidget>()) != nullptr,
                 view);
    }

    void toInt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("42") << qint64(42);
        QTest::newRow("negative integer") << QByteArray("-42") << qint64(-42);
        QTest::newRow("7.9") << QByteArray("7.9") << qint64(7);
        // Reals are cut towards zero, so -7.9 gives -7 and not -8.
        QTest::newRow("-7.9") << QByteArray("-7.9") << qint64(-7);
        QTest::newRow("real without fraction") << QByteArray("5.0") << qint64(5);
        QTest::newRow("text") << QByteArray("\"7\"") << qint64(0);
        QTest::newRow("nothing") << QByteArray("null") << qint64(0);
        QTest::newRow("boolean") << QByteArray("true") << qint64(0);
        QTest::newRow("list") << QByteArray("[7]") << qint64(0);
        QTest::newRow("largest integer")
            << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        // This is 2^63, one above the qint64 maximum. The parser keeps it as an unsigned integer,
        // and a plain cast would wrap to a negative number; 0 is expected instead.
        QTest::newRow("integer beyond int64") << QByteArray("9223372036854775808") << qint64(0);
        QTest::newRow("real beyond int64") << QByteArray("1e19") << qint64(0);
        QTest::newRow("real below int64") << QByteArray("-1e19") << qint64(0);
        // -2^63 is exactly representable as a double and is still in range, so the lower bound is
        // inclusive.
        QTest::newRow("real at -2^63")
            << QByteArray("-9223372036854775808.0") << std::numeric_limits<qint64>::min();
    }
    void toInt() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        // The :: is needed because inside the class toInt names this slot, which hides the free
        // function.
        QCOMPARE(qint64(::toInt(Json::parse(json.toStdString()))), expected);
    }
};

QTEST_MAIN(UserStateTest)
#include "test_user_state.moc"
