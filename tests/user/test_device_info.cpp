// The device-information page: the Linux reader on fixture files, the platform error's row, the
// rows of every platform's record in their order, Android's computed values, the Windows rules,
// and the page on "/device-info" by keys.

#include "user_fixture.h"

#include "screens/device_info_screen.h"

#include "services/device_info.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using services::DeviceInfoService;

namespace {

// Makes the missing parent directories first, so a fixture can name a nested path such as
// etc/os-release inside an empty temporary directory. WriteOnly truncates, so a second call on the
// same path replaces the text. QVERIFY returns with a bare return statement, which is why this
// helper has to stay void.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Keeps the order and any repeats of the record, so comparing the result with a list checks the
// sequence of the rows as well as their names.
QStringList keys(const DeviceData& data) {
    QStringList out;
    for (const auto& [k, v] : data) out << k;
    return out;
}

// Looks a key up by a linear search, the first match winning, and formats the value with the
// screen's own valueText, so expectations are written as the page's text. "<missing>" means the
// key has no row at all; a row whose value is absent reads "null" instead. The two must stay
// distinct for the absent-field checks to mean anything.
QString shown(const DeviceData& data, const QString& key) {
    for (const auto& [k, v] : data)
        if (k == key) return DeviceInfoScreenState::valueText(v);
    return QStringLiteral("<missing>");
}

}  // namespace

// The reader tests hand a directory or a filled record straight to the static functions and need
// no page. The page tests go the whole way: they point the shared DeviceInfoService at a fixture
// root, open the route on the one running app and wait for its rows. The service is a single
// instance, so its root is state that outlives a test.
class DeviceInfoTest : public QObject {
    Q_OBJECT
    user_fixture::App app;
    QTemporaryDir root;

  private slots:
    void initTestCase() {
        app.start({user_fixture::blank("/"), user_fixture::page<DeviceInfoScreen>("/device-info")});
    }
    void cleanupTestCase() { app.stop(); }
    // Qt Test runs this after every test function and data row, failed ones included, so a fixture
    // root set by one page test never reaches the next, whose temporary directory would be gone by
    // then.
    void cleanup() { DeviceInfoService::instance().setRootForTesting(QStringLiteral("/")); }

    // One file covers the forms a value can take: double quotes, single quotes, no quotes, escapes
    // inside quotes, and a list, with a comment line and blank lines between that must yield
    // nothing.
    void linuxReaderUndoesQuotingAndLeavesMissingFieldsAbsent() {
        QTemporaryDir dir;
        write(dir.filePath("etc/os-release"),
              "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION='12 (bookworm)'\nID=debian\n"
              "ID_LIKE=\"ubuntu  mint\"\nPRETTY_NAME=\"Say \\\"hi\\\" \\\\ "
              "there\"\nVERSION_ID=\"12\"\n\n");
        // Both files exist here, and the one under etc has to win: if this one were read, or
        // merged over the other, the name below would be "ignored".
        write(dir.filePath("usr/lib/os-release"), "NAME=ignored\n");
        // The file ends in a newline, as a text file does; the machineId check below fails unless
        // the reader trims it.
        write(dir.filePath("etc/machine-id"), "0123abcd\n");
        // Two stages run here: readLinux parses the files under the given root into a record, and
        // _readLinuxDeviceInfo turns that record into the ordered rows of the page.
        const DeviceData rows =
            DeviceInfoScreenState::_readLinuxDeviceInfo(DeviceInfoService::readLinux(dir.path()));
        QCOMPARE(shown(rows, "name"), QString("Debian GNU/Linux"));
        QCOMPARE(shown(rows, "version"), QString("12 (bookworm)"));
        // Two spaces separate the words in the file, so a plain split on one space would give
        // three entries, the middle one empty. The expected list has two.
        QCOMPARE(shown(rows, "idLike"), QString("[ubuntu, mint]"));
        QCOMPARE(shown(rows, "prettyName"), QString("Say \"hi\" \\ there"));
        // The fixture has no line for these two fields. Their rows remain and carry a null value,
        // hence "null" and not "<missing>".
        QCOMPARE(shown(rows, "versionCodename"), QString("null"));
        QCOMPARE(shown(rows, "variant"), QString("null"));
        QCOMPARE(shown(rows, "machineId"), QString("0123abcd"));
    }

    void linuxReaderFallsBackToUsrLib() {
        QTemporaryDir dir;
        // Only the usr/lib file is written and there is no etc directory at all, so the reader has
        // to treat a failed open of the first path as a reason to try the second.
        write(dir.filePath("usr/lib/os-release"), "ID=arch\nBUILD_ID=rolling\n");
        const DeviceData rows =
            DeviceInfoScreenState::_readLinuxDeviceInfo(DeviceInfoService::readLinux(dir.path()));
        QCOMPARE(shown(rows, "id"), QString("arch"));
        QCOMPARE(shown(rows, "buildId"), QString("rolling"));
        // No machine-id file exists either. That leaves a null field and does not fail the whole
        // read.
        QCOMPARE(shown(rows, "machineId"), QString("null"));
        QCOMPARE(shown(rows, "idLike"), QString("null"));
    }

    // Mostly default-constructed records go in, so the rows also show that a reader emits each key
    // when there is no value for it. Adding, dropping or moving a row in a reader means changing
    // the matching list here.
    void readerKeyOrder_data() {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("linux") << keys(DeviceInfoScreenState::_readLinuxDeviceInfo({}))
                               << QStringList{"name",       "version",         "id",
                                              "idLike",     "versionCodename", "versionId",
                                              "prettyName", "buildId",         "variant",
                                              "variantId",  "machineId"};
        QTest::newRow("macos") << keys(DeviceInfoScreenState::_readMacOsDeviceInfo({}))
                               << QStringList{"computerName", "hostName",      "arch",
                                              "model",        "kernelVersion", "osRelease",
                                              "activeCPUs",   "memorySize",    "cpuFrequency",
                                              "systemGUID"};
        // The colon at the end of the five utsname keys is part of the key itself, so a lookup
        // without it finds nothing.
        QTest::newRow("ios") << keys(DeviceInfoScreenState::_readIosDeviceInfo({}))
                             << QStringList{"name",
                                            "systemName",
                                            "systemVersion",
                                            "model",
                                            "localizedModel",
                                            "identifierForVendor",
                                            "isPhysicalDevice",
                                            "utsname.sysname:",
                                            "utsname.nodename:",
                                            "utsname.release:",
                                            "utsname.version:",
                                            "utsname.machine:"};
        services::AndroidDeviceRecord android;
        // The order is the size in inches, the width and height in pixels, then the dots per inch
        // across and down. The seven display keys that close the expected list come from these
        // five numbers, the two sizes in inches per side being computed.
        android.displayMetrics = {5.0, 1080, 1920, 400, 400};
        QTest::newRow("android") << keys(DeviceInfoScreenState::_readAndroidBuildData(android))
                                 << QStringList{"version.securityPatch",
                                                "version.sdkInt",
                                                "version.release",
                                                "version.previewSdkInt",
                                                "version.incremental",
                                                "version.codename",
                                                "version.baseOS",
                                                "board",
                                                "bootloader",
                                                "brand",
                                                "device",
                                                "display",
                                                "fingerprint",
                                                "hardware",
                                                "host",
                                                "id",
                                                "manufacturer",
                                                "model",
                                                "product",
                                                "supported32BitAbis",
                                                "supported64BitAbis",
                                                "supportedAbis",
                                                "tags",
                                                "type",
                                                "isPhysicalDevice",
                                                "systemFeatures",
                                                "displaySizeInches",
                                                "displayWidthPixels",
                                                "displayWidthInches",
                                                "displayHeightPixels",
                                                "displayHeightInches",
                                                "displayXDpi",
                                                "displayYDpi"};
        // The keys are those of the page, not of the record: the memory is held in kilobytes there
        // and appears here under systemMemoryInMegabytes.
        QTest::newRow("windows")
            << keys(DeviceInfoScreenState::_readWindowsDeviceInfo({}))
            << QStringList{"numberOfCores",    "computerName",     "systemMemoryInMegabytes",
                           "userName",         "majorVersion",     "minorVersion",
                           "buildNumber",      "platformId",       "csdVersion",
                           "servicePackMajor", "servicePackMinor", "suitMask",
                           "productType",      "reserved",         "buildLab",
                           "buildLabEx",       "digitalProductId", "displayVersion",
                           "editionId",        "installDate",      "productId",
                           "productName",      "registeredOwner",  "releaseId",
                           "deviceId"};
    }
    void readerKeyOrder() {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    void androidComputedValues() {
        services::AndroidDeviceRecord r;
        // The two densities differ so that a mix-up shows. Width is 1080 / 400 = 2.7 and height
        // 2400 / 480 = 5; swapped, they would read 2.25 and 6. The size 6.6666 is rounded to one
        // decimal, 6.7.
        r.displayMetrics = {6.6666, 1080, 2400, 400, 480};
        r.supportedAbis = {"arm64-v8a", "armeabi-v7a"};
        const DeviceData rows = DeviceInfoScreenState::_readAndroidBuildData(r);
        QCOMPARE(shown(rows, "displaySizeInches"), QString("6.7"));
        QCOMPARE(shown(rows, "displayWidthInches"), QString("2.7"));
        // A whole number is shown without a decimal part, so this is "5" and not "5.0".
        QCOMPARE(shown(rows, "displayHeightInches"), QString("5"));
        QCOMPARE(shown(rows, "supportedAbis"), QString("[arm64-v8a, armeabi-v7a]"));
        // The test never sets this field, so "true" is what an untouched record gives.
        QCOMPARE(shown(rows, "isPhysicalDevice"), QString("true"));
    }

    // The name in the record is "Windows 10 Pro" in each row, and only the build number varies.
    // The builds 21999 and 22000 stand on either side of the limit, so an off-by-one in the
    // comparison fails one of them.
    void windowsRules_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("product");
        QTest::newRow("21999 stays 10") << 21999 << "Windows 10 Pro";
        QTest::newRow("22000 reads 11") << 22000 << "Windows 11 Pro";
        QTest::newRow("26100 reads 11") << 26100 << "Windows 11 Pro";
    }
    void windowsRules() {
        QFETCH(int, build);
        QFETCH(QString, product);
        services::WindowsDeviceRecord r;
        r.buildNumber = std::uint32_t(build);
        r.productName = "Windows 10 Pro";
        // This is 16777216 + 1023 = 16778239 kilobytes. Divided by 1024 it is just under 16385,
        // and the expected 16384 shows that the remainder is dropped, not rounded up.
        r.systemMemoryInKilobytes = 16ull * 1024 * 1024 + 1023;
        // Seconds since the epoch. The page shows local time, so the expectation below is computed
        // in local time too and holds in whatever zone the test runs.
        r.installDate = 1700000000;
        // The bytes are there on purpose: "[hidden]" must replace a value that exists, not merely
        // stand for an empty one.
        r.digitalProductId = std::vector<std::uint8_t>{1, 2, 3};
        const DeviceData rows = DeviceInfoScreenState::_readWindowsDeviceInfo(r);
        QCOMPARE(shown(rows, "productName"), product);
        QCOMPARE(shown(rows, "systemMemoryInMegabytes"), QString("16384"));
        QCOMPARE(shown(rows, "installDate"), QDateTime::fromSecsSinceEpoch(1700000000)
                                                 .toLocalTime()
                                                 .toString("yyyy-MM-dd HH:mm:ss.zzz"));
        // The product id bytes encode the product key.
        QCOMPARE(shown(rows, "digitalProductId"), QString("[hidden]"));
        // Neither of these two fields is set, yet they read differently: deviceId gives empty
        // text, while releaseId is null.
        QCOMPARE(shown(rows, "deviceId"), QString(""));
        QCOMPARE(shown(rows, "releaseId"), QString("null"));
    }

    void pageShowsTheRowsAndMovesByKeys() {
        QTemporaryDir dir;
        write(dir.filePath("etc/os-release"), "NAME=\"<b>Bold</b>\"\nID=debian\n");
        // The root has to change before the page opens, because the page reads through the shared
        // service and would otherwise show the machine's own files.
        DeviceInfoService::instance().setRootForTesting(dir.path());
        auto* page = app.open<DeviceInfoScreen>("/device-info");
        QVERIFY(page);
        // The rows arrive after the page has opened, hence the retrying check. There are 11 though
        // the file sets two fields, since the Linux reader gives a row to each of its keys.
        QTRY_COMPARE(page->rows().size(), 11);
        // The first row is "name", and its tags must come through as ordinary characters, neither
        // removed nor interpreted.
        QCOMPARE(page->state()->deviceData.front().second.toString(), QString("<b>Bold</b>"));
        // The first press lands on the first row, not on the second; from there each press moves
        // by one.
        app.key(Qt::Key_Down);
        QCOMPARE(user_fixture::primaryLabel(), QString("name"));
        app.key(Qt::Key_Down);
        QCOMPARE(user_fixture::primaryLabel(), QString("version"));
        app.key(Qt::Key_Up);
        QCOMPARE(user_fixture::primaryLabel(), QString("name"));
    }

    // A value shows at most 10 lines as laid out, the last cut with an ellipsis: a long value
    // without line breaks too, so its row stays within 10 lines.
    void aValueShowsAtMostTenLines() {
        const QFont font;
        const int width = 300;
        // This is 5000 characters with no line break, so only wrapping at the width can split it,
        // and it needs far more than 10 lines.
        const QString words = QStringLiteral("word ").repeated(1000);
        const QStringList long_ = DeviceInfoScreenState::shownLines(words, font, width);
        QCOMPARE(long_.size(), 10);
        QVERIFY(long_.last().endsWith(QChar(0x2026)));
        // The ellipsis takes room of its own, so the last line must be shortened until text and
        // ellipsis together fit the width.
        QVERIFY(QFontMetrics(font).horizontalAdvance(long_.last()) <= width);
        QCOMPARE(DeviceInfoScreenState::shownLines(QStringLiteral("a\nb"), font, width),
                 (QStringList{"a", "b"}));
        // Here explicit breaks do the splitting. Twelve lines of "x" are cut to ten, and the tenth
        // becomes "x" with an ellipsis although it would fit whole: the mark tells of dropped
        // lines, not of a line that is too wide.
        const QStringList manyBreaks =
            DeviceInfoScreenState::shownLines(QStringLiteral("x\n").repeated(12), font, width);
        QCOMPARE(manyBreaks.size(), 10);
        QCOMPARE(manyBreaks.last(), QStringLiteral("x") + QChar(0x2026));

        QTemporaryDir dir;
        write(dir.filePath("etc/os-release"), "NAME=\"" + words.toLatin1() + "\"\nID=debian\n");
        DeviceInfoService::instance().setRootForTesting(dir.path());
        auto* page = app.open<DeviceInfoScreen>("/device-info");
        QTRY_COMPARE(page->rows().size(), 11);
        // Row heights are only meaningful once a frame has laid the page out.
        app.frame();
        const int line = QFontMetrics(page->rows()[1]->font()).lineSpacing();
        // The bound is ten lines of text with 20 pixels allowed for the space around them. The
        // next check, more than five lines, makes sure the value really wrapped, since a row of a
        // single line would pass this one.
        QVERIFY2(page->rows()[0]->height() <= 10 * line + 20,
                 qPrintable(QString::number(page->rows()[0]->height())));
        QVERIFY(page->rows()[0]->height() > 5 * line);
        // The second row is "version", which the file leaves out, so it shows a short "null" and
        // must not be stretched by its tall neighbour.
        QVERIFY(page->rows()[1]->height() < 2 * line + 20);
    }

    void noReadableOsReleaseIsTheErrorRow() {
        // A path under a regular file cannot be read, for root too.
        QTemporaryDir dir;
        write(dir.filePath("file"), "x");
        // With a regular file as the root, each path below it runs through something that is not a
        // directory, so both os-release places fail to open.
        DeviceInfoService::instance().setRootForTesting(dir.filePath("file"));
        auto* page = app.open<DeviceInfoScreen>("/device-info");
        // A failed read replaces all the rows by a single one whose key is "Error:", colon
        // included.
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(keys(page->state()->deviceData), QStringList{"Error:"});
        QCOMPARE(shown(page->state()->deviceData, "Error:"),
                 QString("Failed to get platform version."));
    }
};

QTEST_MAIN(DeviceInfoTest)
#include "test_device_info.moc"
