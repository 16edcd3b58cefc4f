/*
 * Tests the viewing history from the stored file up to the free functions above it. For each test,
 * init makes an AppDb on a fresh path and puts it in the kit registry, which is how saveVideo,
 * getVideoInfo and updateVideoProgress reach it without being handed a database. The tests mix
 * these with direct calls on db_ and with raw SQLite connections that plant or inspect the file
 * from outside. The file does not exist until the first statement runs, so a test can lay down its
 * own beforehand. The executable has a second role: with VELMOR_HISTORY_CHILD set, main writes
 * rows and waits to be killed.
 */
#include "await_task.h"
#include "db/app_db.h"
#include "io_wait.h"
#include "kit/registry.h"
#include "sync_watch.h"
#include "tools/history_tool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <sqlite3.h>

namespace {

// Gives times as small offsets from one fixed moment. They are whole seconds, so a time read back
// from the database compares equal to the one written.
QDateTime at(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(1700000000 + secs);
}

// Runs statements on the file behind AppDb's back, as another program would.
void rawExec(const QString& path, const char* sql) {
    // sqlite3_open creates a missing file, so this can also plant a database before AppDb first
    // opens the path.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Returns the CREATE TABLE text as SQLite recorded it, or a null string when there is no such
// table.
QString tableSql(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'videos'", -1, &s, nullptr);
    QString sql;
    if (sqlite3_step(s) == SQLITE_ROW)
        sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sql;
}

// Builds a row for a direct insert. The id, lastIndex and duration stay absent: SQLite assigns the
// id and the other two end up NULL.
VideosCompanion row(int64_t vid, int64_t type, const QString& title, QDateTime time) {
    VideosCompanion c;
    c.title = Value<QString>::of(title);
    c.description = Value<QString>::of(QString(""));
    c.vid = Value<int64_t>::of(vid);
    c.type = Value<int64_t>::of(type);
    c.thumb = Value<QString>::of(title + ".jpg");
    c.createdAt = Value<QDateTime>::of(time);
    return c;
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<AppDb> db_;
    QString path_;

    std::vector<Video> all() { return test_support::await(db_->allVideos()); }
    // Records an opening through the free saveVideo, which looks for an existing row of the same
    // vid and kind; db_->saveVideo, by contrast, inserts without looking. Tests that need
    // duplicates use the latter.
    void open(const QString& title, const QString& kind, int64_t vid, QDateTime time) {
        test_support::await(saveVideo(time, title + ".jpg", title, kind, vid));
    }

  private slots:
    // Runs once, on the thread that goes on to run the tests, so syncs made there can be told from
    // those of the checkpointer.
    void initTestCase() { test_support::sync_watch::markUiThread(); }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = dir_->filePath("db.sqlite");
        db_ = std::make_shared<AppDb>(path_);
        kit::put(db_);
    }
    void cleanup() {
        // The registry is emptied before db_ lets go of its own reference. The directory outlives
        // both, because dir_ is replaced only by the next init.
        kit::Registry::instance().reset();
        db_.reset();
    }

    void newFileIsMadeAtTheFirstStatementWithVersionOne() {
        QVERIFY(!QFile::exists(path_));
        QVERIFY(all().empty());
        QVERIFY(QFile::exists(path_));
        QCOMPARE(db_->storedSchemaVersion(), 1);
        QCOMPARE(
            tableSql(path_),
            QString("CREATE TABLE \"videos\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                    "\"title\" TEXT, \"description\" TEXT, \"vid\" INTEGER, \"type\" INTEGER, "
                    "\"thumb\" TEXT, "
                    "\"last_index\" INTEGER, \"duration\" INTEGER, \"created_at\" INTEGER)"));
    }

    void fileIsTheOwnersOnly() {
        // Made by the first statement, and a file an earlier version made by the umask.
        const auto ownerRw = QFile::ReadOwner | QFile::WriteOwner;
        // Qt reports the current user's rights as separate flags beside the owner's. They are
        // masked out, or the comparison with ownerRw would fail even for a file with the right
        // mode.
        auto modeOf = [](const QString& path) {
            return QFileInfo(path).permissions() &
                   ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        QVERIFY(all().empty());
        QCOMPARE(modeOf(path_), ownerRw);

        const QString loose = dir_->filePath("loose.sqlite");
        rawExec(loose, "PRAGMA user_version = 1; CREATE TABLE \"videos\" (\"id\" INTEGER);");
        QFile::setPermissions(loose, ownerRw | QFile::ReadGroup | QFile::ReadOther);
        auto db = std::make_shared<AppDb>(loose);
        // Asking for the version is enough to open the file, and the opening has already taken
        // away the group and other read rights set above.
        QCOMPARE(db->storedSchemaVersion(), 1);
        QCOMPARE(modeOf(loose), ownerRw);
    }

    void firstOpeningInsertsOneRow() {
        open("Film", "movie", 5, at(0));
        const auto rows = all();
        QCOMPARE(rows.size(), size_t(1));
        const Video& v = rows.front();
        QCOMPARE(v.title, QString("Film"));
        QCOMPARE(v.description, QString(""));
        QCOMPARE(v.vid, 5);
        QCOMPARE(v.type, 1);
        QCOMPARE(v.thumb, QString("Film.jpg"));
        QVERIFY(!v.lastIndex && !v.duration);
        QCOMPARE(v.createdAt, at(0));
    }

    void reopeningOnlyMovesTheTime() {
        open("A", "tv", 1, at(0));
        open("B", "tv", 2, at(10));
        // Lists run newest first, so back() is A, opened at 0, and front() is B, opened at 10.
        // Reopening A at 20 moves it to the front under the same id.
        const int64_t idA = all().back().id;
        open("A again", "tv", 1, at(20));
        const auto rows = all();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows.front().id, idA);
        QCOMPARE(rows.front().title, QString("A"));  // the opening refreshes, it does not rename
        QCOMPARE(rows.front().createdAt, at(20));
    }

    void duplicatesOfOneKindCollapseIntoTheOldest() {
        // Both rows are vid 7 with code 2, put in directly so that nothing merges them. The next
        // opening keeps the lower id with its title and thumb, deletes the other, and sets the
        // time to 30.
        const int64_t older = test_support::await(db_->saveVideo(row(7, 2, "old", at(0))));
        test_support::await(db_->saveVideo(row(7, 2, "new", at(5))));
        open("ignored", "tv", 7, at(30));
        const auto rows = all();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().id, older);
        QCOMPARE(rows.front().title, QString("old"));
        QCOMPARE(rows.front().thumb, QString("old.jpg"));
        QCOMPARE(rows.front().createdAt, at(30));
    }

    void starAndTitleOfOneIdKeepTheirOwnRows() {
        open("Star", "star", 9, at(0));
        open("Film", "movie", 9, at(10));
        QCOMPARE(all().size(), size_t(2));

        open("Film", "movie", 9, at(20));
        open("Album", "toplam", 9, at(25));
        auto rows = all();
        QCOMPARE(rows.size(), size_t(3));
        // Codes are 1 for movie, 7 for star and 8 for toplam, so three rows share vid 9 and only
        // the code tells them apart.
        std::map<int64_t, Video> byType;
        for (const Video& v : rows) byType[*v.type] = v;
        QCOMPARE(byType[7].createdAt, at(0));  // the star was not refreshed by the film
        QCOMPARE(byType[1].createdAt, at(20));
        QCOMPARE(byType[8].createdAt, at(25));

        // The title's history is the film's row, although the star's row has the lower id.
        const auto info = test_support::await(getVideoInfo(9));
        QVERIFY(info);
        QCOMPARE(info->type, 1);

        // The arguments are the vid, the index and the position. Only the film's row may take
        // them; the star and album rows with the same vid stay empty.
        test_support::await(updateVideoProgress(9, 3, 120));
        rows = all();
        for (const Video& v : rows) {
            if (v.type == 1) {
                QCOMPARE(v.lastIndex, 3);
                QCOMPARE(v.duration, 120);
            } else {
                QVERIFY(!v.lastIndex && !v.duration);
            }
        }
    }

    void starOnlyIsNoTitleHistory() {
        open("Star", "star", 4, at(0));
        QVERIFY(!test_support::await(getVideoInfo(4)));
        QVERIFY(!test_support::await(getVideoInfo(12345)));  // never opened
        // With only a star's row under vid 4, the update finds nothing to write and ends without
        // an error.
        test_support::await(updateVideoProgress(4, 1, 50));
        QVERIFY(!all().front().lastIndex);
    }

    void progressWithPositionZeroKeepsTheStoredPosition() {
        open("Film", "movie", 3, at(0));
        test_support::await(updateVideoProgress(3, 2, 300));
        // The index is always taken, the position only when it is above zero: after (2, 300), (4,
        // 0) and (5, -1) the row holds index 5 and duration 300.
        test_support::await(updateVideoProgress(3, 4, 0));
        test_support::await(updateVideoProgress(3, 5, -1));
        const Video v = all().front();
        QCOMPARE(v.lastIndex, 5);
        QCOMPARE(v.duration, 300);
        // With no row for 99 the result is an empty optional, which keeps "nothing there" apart
        // from true and false.
        QCOMPARE(test_support::await(db_->updateMovieViewProgress(99, 1, 1)),
                 std::optional<bool>());
        QCOMPARE(test_support::await(db_->updateItem(99, at(0))), std::optional<bool>());
    }

    void listsAreNewestFirstAndByType() {
        open("a", "movie", 1, at(0));
        open("b", "tv", 2, at(20));
        open("c", "movie", 3, at(10));
        QStringList titles;
        for (const Video& v : all()) titles << *v.title;
        QCOMPARE(titles, (QStringList{"b", "c", "a"}));
        titles.clear();
        for (const Video& v : test_support::await(db_->videosByType(1))) titles << *v.title;
        QCOMPARE(titles, (QStringList{"c", "a"}));
        QVERIFY(test_support::await(db_->videosByType(10)).empty());
    }

    void timesAreStoredToTheWholeSecond() {
        // The 999 milliseconds are cut, not rounded up to the next second.
        QDateTime t = at(0).addMSecs(999);
        open("Film", "movie", 1, t);
        QCOMPARE(all().front().createdAt, at(0));
    }

    void otherSchemaVersionFailsEveryStatement() {
        // Planted before the first statement, so AppDb meets a file with version 2 when it opens
        // it.
        rawExec(path_, "CREATE TABLE videos (id INTEGER); PRAGMA user_version = 2;");
        QVERIFY_THROWS_EXCEPTION(db::SqliteError, all());
        QVERIFY_THROWS_EXCEPTION(db::SqliteError,
                                 test_support::await(db_->saveVideo(row(1, 1, "x", at(0)))));
        // The screens see no history, and recording an opening fails quietly.
        QVERIFY(!test_support::await(getVideoInfo(1)));
        // getVideoInfo turns the database error into an empty result, whereas saveVideo passes it
        // on to whoever awaits it.
        QVERIFY_THROWS_EXCEPTION(db::SqliteError,
                                 test_support::await(saveVideo(at(0), {}, {}, "movie", 1)));
        // Nothing was migrated or written.
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(path_).constData(), &raw);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &s, nullptr);
        sqlite3_step(s);
        QCOMPARE(sqlite3_column_int(s, 0), 2);
        sqlite3_finalize(s);
        sqlite3_close(raw);
    }

    void fileThatIsNoDatabaseFails() {
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(db::SqliteError, all());
        // Asked twice on purpose: a failed opening must not leave a state in which the next
        // statement seems to work.
        QVERIFY_THROWS_EXCEPTION(db::SqliteError, all());
    }

    void versionOneFileOpensAsItIs() {
        open("Film", "movie", 1, at(0));
        // A second AppDb on the same path meets a file that already has its table and version 1,
        // and must use it without creating anything.
        db_ = std::make_shared<AppDb>(path_);
        QCOMPARE(all().size(), size_t(1));
    }

    void textIsStoredAsGiven() {
        // Bound, never spliced into the statement.
        const QString title = "Robert'); DROP TABLE videos;-- «فىلىم»";
        open(title, "movie", 1, at(0));
        QCOMPARE(all().front().title, title);
    }

    void kindCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // Names match by exact case, and a name outside the set gives 0: "Movie" and "album" both
        // do.
        const std::pair<const char*, int> table[] = {
            {"movie", 1}, {"tv", 2},     {"comic", 3}, {"mtv", 5}, {"tvshow", 10},
            {"star", 7},  {"toplam", 8}, {"Movie", 0}, {"", 0},    {"album", 0}};
        for (const auto& [name, code] : table)
            QTest::newRow(name[0] ? name : "empty") << QString(name) << code;
    }
    void kindCodes() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(historyKindCode(name), code);
    }

    void videoValueSemantics() {
        Video a{.id = 1,
                .title = "T",
                .description = "",
                .vid = 5,
                .type = 1,
                .thumb = std::nullopt,
                .lastIndex = 2,
                .duration = std::nullopt,
                .createdAt = QDateTime::fromMSecsSinceEpoch(1500)};
        Video b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(std::hash<Video>()(a), std::hash<Video>()(b));
        // Each change touches one field of a fresh copy and must break equality. An empty duration
        // differs from 0, and times differ from one millisecond on, although the database keeps
        // whole seconds.
        for (auto change : std::initializer_list<std::function<void(Video&)>>{
                 [](Video& v) { v.id = 2; }, [](Video& v) { v.title.reset(); },
                 [](Video& v) { v.vid = 6; }, [](Video& v) { v.thumb = "x"; },
                 [](Video& v) { v.duration = 0; },
                 [](Video& v) { v.createdAt = QDateTime::fromMSecsSinceEpoch(1501); }}) {
            Video c = a;
            change(c);
            QVERIFY(c != a);
        }
        // Finding one element needs equality and qHash to agree on equal values.
        QVERIFY(QSet<Video>({a, b}).size() == 1);

        QCOMPARE(
            Video{.id = 0}.toString(),
            QString(
                "Video(id: 0, title: null, description: null, vid: null, type: null, thumb: null, "
                "lastIndex: null, duration: null, createdAt: null)"));
        // Only the part before the time is compared, since the time is a local one and its text
        // can differ between time zones. An empty description prints as nothing, a missing thumb
        // as null.
        QVERIFY(a.toString().startsWith(
            "Video(id: 1, title: T, description: , vid: 5, type: 1, thumb: null, "
            "lastIndex: 2, duration: null, createdAt: "));

        const auto j = a.toJson();
        // The order of the keys counts here as well, because the dumped text is compared. Here
        // created_at is in milliseconds, 1500 for this value.
        QCOMPARE(QString::fromStdString(j.dump()),
                 QString(R"({"id":1,"title":"T","description":"","vid":5,"type":1,"thumb":null,)"
                         R"("last_index":2,"duration":null,"created_at":1500})"));
    }

    void companionTextAndNotNullableCheck() {
        VideosCompanion c;
        c.title = Value<QString>::of(QString("T"));
        // A companion's field has three states: absent, present with a value, and present but
        // empty. The last one means writing NULL, so it must print as Value(null) and not as
        // absent.
        c.lastIndex = Value<int64_t>::of(std::nullopt);
        QCOMPARE(
            c.toString(),
            QString(
                "VideosCompanion(id: Value.absent(), title: Value(T), description: Value.absent(), "
                "vid: Value.absent(), type: Value.absent(), thumb: Value.absent(), "
                "lastIndex: Value(null), duration: Value.absent(), createdAt: Value.absent())"));

        // An id that is present but empty is an explicit NULL and is refused, while an absent one,
        // as below, is left to SQLite.
        c.id = Value<int64_t>::of(std::nullopt);
        try {
            test_support::await(db_->saveVideo(c));
            QFAIL("an empty id was accepted");
        } catch (const db::SqliteError& e) {
            QVERIFY(e.message().contains(
                "id: This column is not nullable and doesn't have a default value. "
                "Null fields thus can't be inserted."));
        }
        QVERIFY(all().empty());

        // An absent id is assigned by SQLite; a nullable column present and empty is NULL.
        c.id = Value<int64_t>::absent();
        const int64_t id = test_support::await(db_->saveVideo(c));
        QVERIFY(id > 0);
        QCOMPARE(all().front().id, id);
        QVERIFY(!all().front().lastIndex);
    }

    // Every statement runs on the UI thread; none of them may wait for the disk. The syncs that
    // keep the file whole happen, but on the checkpointer's thread: for a new file, for every
    // kind of write, and for a write after a checkpoint, which starts the log afresh.
    void statementsNeverSyncOnTheUiThread() {
        namespace watch = test_support::sync_watch;
        // Clears what earlier tests counted, so the figures below belong to these statements
        // alone.
        watch::reset();
        open("A", "movie", 5, at(0));
        open("A", "movie", 5, at(1));
        // Inserts a second row for vid 5 and code 1, so that the next opening also has to delete
        // and covers that kind of write.
        test_support::await(db_->saveVideo(row(5, 1, "A", at(2))));
        open("A", "movie", 5, at(3));  // two rows: the newer is deleted
        test_support::await(updateVideoProgress(5, 2, 40));
        // The checkpointer works on its own thread; without this wait the counts could be read
        // before its syncs have happened.
        db_->waitForCheckpoints();
        QVERIFY(db_->checkpointsDone() > 0);
        // Guards the zero further down: if no sync were counted anywhere, finding none on the UI
        // thread would prove nothing.
        QVERIFY(watch::all() > 0);
        open("B", "tv", 6, at(4));
        test_support::await(db_->allVideos());
        db_->waitForCheckpoints();
        QCOMPARE(watch::onUiThread(), 0);

        sqlite3* raw = nullptr;
        // WAL mode is recorded in the database file itself, so a separate connection sees what
        // AppDb set.
        QCOMPARE(sqlite3_open(QFile::encodeName(path_).constData(), &raw), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &s, nullptr);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                 QByteArray("wal"));
        sqlite3_finalize(s);
        sqlite3_close(raw);
        QCOMPARE(all().size(), size_t(2));
    }

    // A row is kept once its write has returned, whatever becomes of the program after it.
    void committedRowSurvivesTheProgramsKill() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMOR_HISTORY_CHILD", path_);
        child.setProcessEnvironment(env);
        // Starts this same executable again; the variable in its environment sends main down the
        // child's path.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(fixture::ioWaitMs(30000)));
        QByteArray said;
        // The output may arrive in pieces, so it is gathered until the whole word and its newline
        // are there. The loop also ends when nothing comes in time or the child exits, and the
        // check after it shows what was said.
        while (!said.contains("saved\n") && child.waitForReadyRead(fixture::ioWaitMs(30000)))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains("saved\n"), said.constData());
        child.kill();  // SIGKILL: nothing of the child runs after it
        QVERIFY(child.waitForFinished(fixture::ioWaitMs(30000)));
        // Shows that the child died by the signal and did not leave through its own return.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The first statement of this process on the file, which therefore opens what the killed
        // child left behind. "killed" at 5 comes before "kept" at 0.
        const auto rows = all();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows.front().title, QString("killed"));
        QCOMPARE(rows.front().lastIndex, std::optional<int64_t>(3));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child of committedRowSurvivesTheProgramsKill: writes, says so, and waits to be killed.
    const QString childPath = qEnvironmentVariable("VELMOR_HISTORY_CHILD");
    if (!childPath.isEmpty()) {
        auto db = std::make_shared<AppDb>(childPath);
        // The free saveVideo below finds the database through the registry, just as in the tests.
        kit::put(db);
        test_support::await(db->saveVideo(row(9, 1, "kept", at(0))));
        test_support::await(saveVideo(at(5), QString("k.jpg"), QString("killed"), "movie", 10));
        test_support::await(db->updateMovieViewProgress(10, 3, 0));
        std::fputs("saved\n", stdout);
        // Standard output is a pipe here and so is buffered; without the flush the parent would
        // wait for a line that the kill then discards.
        std::fflush(stdout);
        std::getchar();  // the parent never writes: the kill comes first
        return 1;
    }
    HistoryTest test;
    return support::runTests(&test, argc, argv);
}
#include "test_history.moc"
