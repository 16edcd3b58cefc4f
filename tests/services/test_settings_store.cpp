/*
 * Exercises the settings store against real files: saving after the current event-loop turn,
 * sealing of the auth value, handling of damaged or unreadable files, and saving at quit or
 * process end. The cases share one store object, and init points it at a fresh temporary folder
 * before each. A typical case writes through the store, flushes, checks the file itself, then
 * reopens and reads the values back. The same program also serves as its own child process: an
 * environment variable makes main write two values and return without running the cases.
 */
#include "services/paths.h"
#include "services/settings_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "sync_watch.h"

using services::SettingsStore;
using Json = nlohmann::ordered_json;

namespace {

SettingsStore& store() {
    // One instance serves the whole process, so what a case leaves in it lasts until the next init
    // call.
    return SettingsStore::instance();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing file and an empty one both come back as no bytes; callers that care check
    // existence separately.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed QVERIFY here leaves only this helper: the failure is recorded, but the calling case
    // runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

Json fileJson(const QString& path) {
    // Parsing throws on empty or broken text, so a case must have the save finished before it
    // calls this.
    return Json::parse(readAll(path).toStdString());
}

// Mode 0600, expressed in the owner bits that modeOf keeps.
const QFile::Permissions OwnerRw = QFile::ReadOwner | QFile::WriteOwner;

QFile::Permissions modeOf(const QString& path) {
    // Qt reports the user bits both as "owner" and as "user"; only owner/group/other matter here.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    QString file_;

    // Plays the part of a restart within one process. Cases that wrote through the store flush
    // first, so that what they read back has come from the disk.
    void reopen() { store().init(file_); }

  private slots:
    // Runs once, before the cases and on the thread that runs them, which is the thread the sync
    // counts are later compared with.
    void initTestCase() { test_support::sync_watch::markUiThread(); }
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        services::paths::useTestRoot(root_->path());
        // The documents folder does not exist yet: the store makes it on its first save.
        file_ = root_->path() + "/documents/nested/velmor_settings.json";
        // Without this the shared store would still be working on the previous case's file.
        reopen();
    }
    void cleanup() {
        // Flushed before the root is reset, so pending writes finish while this case's paths are
        // still in force.
        store().flush();
        services::paths::useTestRoot({});
    }

    // First of all: no earlier case may have sealed a secret in this process.
    void theCipherLibraryLoadsWithTheFirstSecret() {
        // Linux lists the files mapped into a process here, so a loaded library shows up by its
        // path. If the list cannot be opened the answer is false, and the last check of the case
        // fails. Qt Test runs slots in declaration order, so this one has to stay ahead of the
        // others.
        auto mapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcrypto.so");
        };
        // A complete save without a secret comes first, to show that saving alone does not load
        // the library.
        store().setValue("lang", "zh");
        store().flush();
        QVERIFY(!mapped());
        store().setValue("auth", "t");
        store().flush();
        QVERIFY(fileJson(file_)["auth"].is_object());
        QVERIFY(mapped());
    }

    void firstRunIsEmptyAndSavesOnlyAfterAWrite() {
        QVERIFY(store().isPersistent());
        QVERIFY(!store().contains("lang"));
        QVERIFY(!store().text("auth"));
        QVERIFY(!QFile::exists(file_));

        store().setValue("lang", "zh");
        // Visible at once, saved later: nothing is on disk inside the same turn.
        QCOMPARE(store().text("lang"), QString("zh"));
        QVERIFY(!QFile::exists(file_));
        // Lets the deferred save start by itself, as in the running program; waitForSaves then
        // waits for its end. A flush here would hide a save that was never scheduled.
        QCoreApplication::processEvents();
        store().waitForSaves();
        QVERIFY(QFile::exists(file_));
        QVERIFY(fileJson(file_)["lang"] == "zh");
        QCOMPARE(modeOf(file_), OwnerRw);
    }

    void writesOfOneTurnAreSavedTogether() {
        QSignalSpy changed(&store(), &SettingsStore::changed);
        store().setValue("auth", "t");
        store().setValue("uid", 42);
        store().setValue("isLogin", true);
        store().setValue("nickName", "n");
        store().setValue("isLogin", true);  // unchanged: no signal
        QCOMPARE(changed.count(), 4);
        QCoreApplication::processEvents();
        store().waitForSaves();
        const Json j = fileJson(file_);
        // Five calls but four keys, as isLogin was written twice.
        QCOMPARE(j.size(), 4u);
        QVERIFY(j["auth"].is_object());
    }

    // A save waits for the disk to sync its file (and the key's, at the first seal): never on
    // the UI thread. Saves of many turns land in their order, the last one on disk.
    void savesSyncOffTheUiThreadInTheirOrder() {
        namespace watch = test_support::sync_watch;
        watch::reset();
        // Brings sealing and the key file into the saves that are counted below.
        store().setValue("auth", "t");
        // Each pass ends one event-loop turn, so a new save can become due while earlier ones are
        // still being written. The last value is 19, and an older save landing late would leave a
        // smaller number on disk.
        for (int i = 0; i < 20; ++i) {
            store().setValue("n", i);
            QCoreApplication::processEvents();
        }
        // No turn ends after this write, so flush has to cover it as well as the saves already
        // under way.
        store().setValue("lang", "zh");
        store().flush();
        // With no sync counted at all, the next check would pass without proving anything.
        QVERIFY(watch::all() > 0);
        QCOMPARE(watch::onUiThread(), 0);
        const Json j = fileJson(file_);
        QVERIFY(j["n"] == 19);
        QVERIFY(j["lang"] == "zh");
        QVERIFY(j["auth"].is_object());
        QCOMPARE(modeOf(file_), OwnerRw);
        reopen();
        QCOMPARE(store().text("auth"), QString("t"));
    }

    void typesSurviveAndWrongTypesReadAsAbsent() {
        store().setValue("text", "ug");
        store().setValue("flag", true);
        // This is 2^53 + 1. A trip through a double would round it to 9007199254740992, so the
        // exact value returns only if it is kept as an integer throughout.
        store().setValue("int", qint64(9007199254740993));  // beyond a double's exact range
        store().setValue("real", 2.5);
        store().flush();
        reopen();

        QCOMPARE(store().text("text"), QString("ug"));
        QCOMPARE(store().boolean("flag"), true);
        QCOMPARE(store().value("int").toLongLong(), qint64(9007199254740993));
        QCOMPARE(store().value("int").typeId(), int(QMetaType::LongLong));
        QCOMPARE(store().number("real"), 2.5);

        // A key of another type counts as absent for the typed reads.
        QVERIFY(!store().boolean("text"));
        QVERIFY(!store().text("flag"));
        QVERIFY(!store().number("text"));
        // QVariant by itself would turn this integer into its digits; the typed read must not.
        QVERIFY(!store().text("int"));

        store().remove("text");
        QVERIFY(!store().contains("text"));
        store().setValue("flag", QVariant());  // an empty value removes the key
        QVERIFY(!store().contains("flag"));
    }

    void foreignValuesAreKeptButNotRead() {
        // QFile does not create missing folders, so a case that plants a file before any save
        // makes the folder itself.
        QDir().mkpath(QFileInfo(file_).absolutePath());
        writeAll(file_, R"({"list": [1, 2], "nothing": null, "lang": "zh"})");
        reopen();
        QVERIFY(!store().value("list").isValid());
        QVERIFY(!store().contains("nothing"));
        // Changing another key forces a save of the file, and the list the store would not hand
        // out must come through it unchanged.
        store().setValue("lang", "ug");
        store().flush();
        const Json j = fileJson(file_);
        QVERIFY(j["list"] == Json::array({1, 2}));
        QVERIFY(j["lang"] == "ug");
    }

    void authIsSealedOnDiskAndReadsBackPlain() {
        const QString token = "secret-token-123";
        store().setValue("auth", token);
        store().flush();

        const QByteArray raw = readAll(file_);
        // Looks at the raw bytes, so the token would be found wherever in the file it stood.
        QVERIFY(!raw.contains(token.toUtf8()));
        const Json j = fileJson(file_);
        QVERIFY(j["auth"]["v"] == 1);
        QVERIFY(j["auth"]["nonce"].is_string());
        QVERIFY(j["auth"]["ct"].is_string());

        QVERIFY(QFile::exists(SettingsStore::keyFilePath()));
        QCOMPARE(modeOf(SettingsStore::keyFilePath()), OwnerRw);
        QVERIFY(!readAll(SettingsStore::keyFilePath()).contains(token.toUtf8()));

        reopen();
        QCOMPARE(store().text("auth"), token);

        // Each save seals anew: the same token never gives the same bytes twice.
        store().setValue("lang", "zh");
        store().flush();
        // Only lang changed, yet auth has a new nonce: a save seals the token again instead of
        // copying the earlier envelope.
        QVERIFY(fileJson(file_)["auth"]["nonce"] != j["auth"]["nonce"]);
        reopen();
        QCOMPARE(store().text("auth"), token);
    }

    void plainAuthIsReadAsItIsAndSealedAtTheNextWrite() {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        // A file whose token is still plain text. Loading must accept it, and the next save of any
        // key must replace it with the sealed form.
        writeAll(file_, R"({"auth": "plain-token", "lang": "zh"})");
        reopen();
        QCOMPARE(store().text("auth"), QString("plain-token"));

        store().setValue("lang", "ug");
        store().flush();
        QVERIFY(!readAll(file_).contains("plain-token"));
        QVERIFY(fileJson(file_)["auth"].is_object());
        reopen();
        QCOMPARE(store().text("auth"), QString("plain-token"));
    }

    void authThatDoesNotOpenReadsAsLoggedOut_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("file copied to another user (other key)") << "key";
        QTest::newRow("sealed bytes altered") << "ct";
        QTest::newRow("unknown envelope version") << "v";
    }
    void authThatDoesNotOpenReadsAsLoggedOut() {
        QFETCH(QString, damage);
        store().setValue("auth", "tok");
        store().setValue("isLogin", true);
        store().flush();

        Json j = fileJson(file_);
        if (damage == "key") {
            // The key that sealed the value can no longer be read from disk, which has the same
            // effect as moving the settings file to a user with another key.
            QVERIFY(QFile::remove(SettingsStore::keyFilePath()));
        } else if (damage == "ct") {
            QByteArray ct = QByteArray::fromBase64(
                QByteArray::fromStdString(j["auth"]["ct"].get<std::string>()));
            // Flips the lowest bit of the first byte, for example 0x41 to 0x40. Length and base64
            // stay valid, so the damage can show only when the value is opened.
            ct[0] = char(ct[0] ^ 1);
            j["auth"]["ct"] = ct.toBase64().toStdString();
        } else {
            // Nonce and sealed bytes stay intact, so the version number alone must cause the
            // refusal.
            j["auth"]["v"] = 2;
        }
        writeAll(file_, QByteArray::fromStdString(j.dump()));
        reopen();

        QVERIFY(!store().text("auth"));
        QVERIFY(!store().contains("auth"));
        QCOMPARE(store().boolean("isLogin"), true);  // only the token is lost

        // Other writes leave the undecipherable value as it stood; a new login replaces it.
        store().setValue("lang", "zh");
        store().flush();
        // Compares the whole envelope, nonce included, so the value was neither dropped nor sealed
        // again.
        QVERIFY(fileJson(file_)["auth"] == j["auth"]);
        store().setValue("auth", "new");
        store().flush();
        reopen();
        QCOMPARE(store().text("auth"), QString("new"));
    }

    void damagedFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"lang\": ");
        QTest::newRow("a list") << QByteArray("[1, 2]");
        QTest::newRow("a text") << QByteArray("\"ug\"");
        QTest::newRow("empty") << QByteArray();
        // The byte 0xFF never occurs in valid UTF-8, while the structure around it is correct
        // JSON.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"lang\": \"\xff\"}");
        // Held, copied or written back, these would take the program down at every start.
        const int deep = 100000;
        // The brackets balance, so this is well-formed JSON; only its depth is the trouble. The
        // readable lang comes first, which would expose a load that kept what it had read before
        // reaching the deep part.
        QTest::newRow("nested 100,000 levels") << QByteArray("{\"lang\":\"zh\",\"x\":") +
                                                      QByteArray("[").repeated(deep) +
                                                      QByteArray("]").repeated(deep) + "}";
        QTest::newRow("deep value as the last key")
            << "{\"lang\":\"zh\",\"x\":" + QByteArray("{\"a\":").repeated(deep) + "1" +
                   QByteArray("}").repeated(deep) + "}";
        QByteArray manyKeys = "{\"lang\":\"zh\"";
        // Together with lang these make 10,001 keys, each of them harmless alone.
        for (int i = 0; i < 10000; ++i) manyKeys += ",\"k" + QByteArray::number(i) + "\":1";
        QTest::newRow("10,001 keys") << manyKeys + "}";
    }
    void damagedFileIsSetAside() {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(file_).absolutePath());
        // Put there beforehand because QFile::rename refuses an existing target, so setting a file
        // aside must cope with one.
        writeAll(file_ + ".bad", "older damaged file");
        writeAll(file_, content);
        reopen();

        QVERIFY(store().isPersistent());
        // Several rows hold a readable lang, yet nothing is taken over from a damaged file.
        QVERIFY(!store().contains("lang"));
        QVERIFY(!QFile::exists(file_));
        QCOMPARE(readAll(file_ + ".bad"), content);  // the older one replaced

        store().setValue("lang", "zh");
        store().flush();
        QVERIFY(fileJson(file_)["lang"] == "zh");
        // The new save must leave the set-aside copy as it was.
        QCOMPARE(readAll(file_ + ".bad"), content);
    }

    void unreadableFileKeepsTheStoreInMemoryOnly() {
        // A folder under the file's name cannot be opened as a file, not even by root.
        QVERIFY(QDir().mkpath(file_));
        reopen();
        QVERIFY(!store().isPersistent());
        // Without a usable file, values still work for the life of the process, and flush must
        // return although there is nothing it may write.
        store().setValue("lang", "zh");
        QCOMPARE(store().text("lang"), QString("zh"));
        store().flush();
        QVERIFY(QFileInfo(file_).isDir());
        QVERIFY(!QFile::exists(file_ + ".bad"));
    }

    void unreadableFileIsNeverSavedOver() {
        // The name leads to a file that opens but whose first byte cannot be read, not even by
        // root: the start of this process's own memory.
        QDir().mkpath(QFileInfo(file_).absolutePath());
        QVERIFY(QFile::link("/proc/self/mem", file_));
        reopen();
        QVERIFY(!store().isPersistent());
        store().setValue("lang", "ug");
        store().flush();
        // A save that renamed a new file into place would have replaced the link itself, so the
        // link's survival shows that none happened.
        QCOMPARE(QFileInfo(file_).symLinkTarget(), QString("/proc/self/mem"));
        QVERIFY(!QFile::exists(file_ + ".bad"));
    }

    void staleSaveTemporariesAreRemovedAtLoad() {
        const QString dir = QFileInfo(file_).absolutePath();
        QDir().mkpath(dir);
        writeAll(file_, R"({"lang": "zh"})");
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        auto make = [&](const QString& name, bool stale) {
            const QString path = dir + "/" + name;
            writeAll(path, "{");
            if (stale) {
                // writeAll has just set the time to now, so the age is changed afterwards;
                // setFileTime needs the file open.
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
            }
        };
        // Of these five, only this one goes: it has the settings name, a six-character ending and
        // an old time. The next is too recent, bad and backup1 have endings of three and seven
        // characters, and the last belongs to another file name.
        make("velmor_settings.json.a1B2c3", true);
        make("velmor_settings.json.Zz9Yy8", false);  // a save that may still be running
        make("velmor_settings.json.bad", true);
        make("velmor_settings.json.backup1", true);
        make("other.json.a1B2c3", true);
        reopen();
        QCOMPARE(store().text("lang"), QString("zh"));
        QStringList left = QDir(dir).entryList(QDir::Files);
        // Sorts by character code, which puts capitals first, so Zz9Yy8 comes before backup1 as in
        // the expected list.
        left.sort();
        QCOMPARE(left, (QStringList{"other.json.a1B2c3", "velmor_settings.json",
                                    "velmor_settings.json.Zz9Yy8", "velmor_settings.json.backup1",
                                    "velmor_settings.json.bad"}));
    }

    void existingLooseFileModeIsTightened() {
        QDir().mkpath(QFileInfo(file_).absolutePath());
        writeAll(file_, "{}");
        // Widens the mode after writing, so the result does not depend on the umask of the test
        // run.
        QFile::setPermissions(file_, OwnerRw | QFile::ReadGroup | QFile::ReadOther);
        reopen();
        store().setValue("lang", "zh");
        store().flush();
        QCOMPARE(modeOf(file_), OwnerRw);
    }

    void writeJustBeforeQuitIsNotLost() {
        // Write and quit happen in the same turn, so the deferred save cannot count on a later
        // one.
        QTimer::singleShot(0, [] {
            store().setValue("lang", "zh");
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // No flush before this check: the file must be complete once exec has returned.
        QVERIFY(fileJson(file_)["lang"] == "zh");
    }

    void writeAtProcessEndWithoutEventLoopIsNotLost() {
        QProcess child;
        // Starts from the full environment, so the child keeps whatever this process needed to
        // run, plus the variable that selects the child branch in main.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMOR_SETTINGS_CHILD", root_->path());
        child.setProcessEnvironment(env);
        // Runs this same test program again; it takes the early return in main instead of the
        // cases.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        // The child calls init without a path, so it saves under the default name in the documents
        // folder and not in file_.
        const QString path = root_->path() + "/documents/" + SettingsStore::defaultFileName();
        QVERIFY(fileJson(path)["lang"] == "zh");
        QVERIFY(fileJson(path)["auth"].is_object());
    }
};

int main(int argc, char** argv) {
    // The child of writeAtProcessEndWithoutEventLoopIsNotLost: writes and leaves main at once,
    // so only the store's destructor can save.
    const QByteArray childRoot = qgetenv("VELMOR_SETTINGS_CHILD");
    if (!childRoot.isEmpty()) {
        // Must come before init, which works out the default path from the root in force;
        // otherwise the child would use the real user's folders.
        services::paths::useTestRoot(QString::fromLocal8Bit(childRoot));
        store().init();
        store().setValue("lang", "zh");
        // A secret as well, so that sealing too has to work this late in the process.
        store().setValue("auth", "t");
        return 0;
    }
    QCoreApplication app(argc, argv);
    SettingsStoreTest test;
    return support::runTests(&test, argc, argv);
}

#include "test_settings_store.moc"
