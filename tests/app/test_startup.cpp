/*
 * Runs the real start-up against a temporary folder and checks what it leaves behind: the
 * long-lived registrations and their order, the home route, and the locale chosen from the stored
 * language. Each case goes through start(), which prepares the registry, paths and settings before
 * start-up reads them. The registration order is taken from the registry's debug log by a message
 * handler installed for that one run.
 */
#include "db/app_db.h"
#include "navigator_observer.h"
#include "providers/all_category_provider.h"
#include "providers/player_provider.h"
#include "screens/all_category/all_category_screen_controller.h"
#include "startup.h"
#include "tools/current_player_controller.h"
#include "tools/global_storage.h"

#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/translations.h"
#include "services/paths.h"
#include "services/settings_store.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The registrations the registry reports to its developer log, in the order it made them.
QStringList* registrations = nullptr;

// A Qt message handler is a plain function and can't capture, so it reaches the list through the
// file-level pointer; null means nothing is collected. "registered AppDb" is stored as "AppDb",
// and other messages are dropped while it is installed.
void recordRegistration(QtMsgType, const QMessageLogContext& context, const QString& message) {
    const QLatin1String prefix("registered ");
    if (registrations && qstrcmp(context.category, "velmor.kit.registry") == 0 &&
        message.startsWith(prefix)) {
        registrations->append(message.mid(prefix.size()));
    }
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // An invalid QVariant stands for no stored language. The key is then removed, since the folder
    // is shared by the cases and may hold an earlier one's value. The test root is set before the
    // settings store is initialised, and the language before start-up runs.
    void start(const QVariant& lang) {
        kit::Registry::instance().reset();
        services::paths::useTestRoot(dir.path());
        services::SettingsStore::instance().init();
        if (lang.isValid()) {
            services::SettingsStore::instance().setValue("lang", lang);
        } else {
            services::SettingsStore::instance().remove("lang");
        }
        // The returned object goes at once; the checks read the registry and the singletons, which
        // outlast it.
        delete startApplication();
    }

  private slots:
    // The seven long-lived objects, in their fixed order, before anything a page registers.
    void registersTheLongLivedObjects() {
        QStringList order;
        registrations = &order;
        QLoggingCategory::setFilterRules(QStringLiteral("velmor.kit.registry.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(recordRegistration);
        start({});
        // Handler, filter rules and pointer are all restored before the first check, because a
        // failing QCOMPARE returns immediately and would leave the handler writing to a destroyed
        // local list.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        registrations = nullptr;
        QCOMPARE(order.mid(0, 7),
                 (QStringList{"MyNavigatorObserver", "AppDb", "CurrentPlayerController",
                              "PlayerProvider", "GlobalStorage", "AllCategoryProvider",
                              "AllCategoryScreenController"}));
        QVERIFY(kit::isRegistered<MyNavigatorObserver>());
        QCOMPARE(kit::find<MyNavigatorObserver>().get(), navicateObserver().get());
        QVERIFY(kit::isRegistered<AppDb>());
        QVERIFY(kit::isRegistered<CurrentPlayerController>());
        QVERIFY(kit::isRegistered<PlayerProvider>());
        QVERIFY(kit::isRegistered<GlobalStorage>());
        QVERIFY(kit::isRegistered<AllCategoryProvider>());
        QVERIFY(kit::isRegistered<AllCategoryScreenController>());
        // The initial route is the home route, the observer's first entry.
        QCOMPARE(navicateObserver()->routes().value(0)->name(), QString("/"));
    }

    void localeFromTheStoredLanguage_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("sample");
        QTest::newRow("nothing stored") << QVariant() << "ug_CN"
                                        << "سەل ساقلاڭ";
        QTest::newRow("zh") << QVariant("zh") << "zh_CN"
                            << "请稍等...";
        // The locale's name and its texts part ways here: "fr" still becomes "fr_CN", but the
        // sample is the same text as with nothing stored.
        QTest::newRow("other falls back to ug_CN") << QVariant("fr") << "fr_CN"
                                                   << "سەل ساقلاڭ";
    }
    void localeFromTheStoredLanguage() {
        QFETCH(QVariant, stored);
        QFETCH(QString, locale);
        QFETCH(QString, sample);
        start(stored);
        QCOMPARE(kit::Translations::instance().locale(), locale);
        // The lookup key is itself the expected sample in two rows, so there it must come back
        // unchanged; only "zh" gives a different text.
        QCOMPARE(kit::tr(QStringLiteral("سەل ساقلاڭ")), sample);
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
