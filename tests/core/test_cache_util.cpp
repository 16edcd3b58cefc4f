/*
 * Checks how the cache's size is printed, measured and emptied, on real files in a temporary
 * directory. Before a test, init points the paths service at a fresh root; the folder tests then
 * fill the cache folder with files or links, await CacheUtil::total or CacheUtil::clear, and look
 * at the disk itself. The root and the folder override are state shared by the whole process, so
 * cleanup puts both back. Links get particular care: neither measuring nor clearing may reach what
 * lies behind one.
 */
#include "await_task.h"
#include "services/paths.h"
#include "tools/cache_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes the missing parent folders first, so a test can name a deep path such as
// /img/deep/er/c.bin in one call.
void writeFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

// Lists what is not a folder, at every depth, so a tree of emptied folders gives an empty list. A
// link to a folder is listed as an entry and not entered, which keeps the walk inside dir.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    // Hidden and System bring in dot files and dangling links, so that a leftover of that sort
    // can't pass for an emptied folder.
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System)) {
        if (info.isDir() && !info.isSymLink()) {
            out << filesUnder(info.filePath());
        } else {
            out << info.filePath();
        }
    }
    return out;
}

}  // namespace

class CacheUtilTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString cache_;

  private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        // The root must be set before cacheDir() is asked, because cache_ has to lie inside this
        // test's own directory.
        services::paths::useTestRoot(root_->path());
        CacheUtil::setFolderForTesting({});
        cache_ = services::paths::cacheDir();
        QVERIFY(!cache_.isEmpty());
    }
    void cleanup() {
        CacheUtil::setFolderForTesting({});
        services::paths::useTestRoot({});
    }

    void printSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0  B";
        QTest::newRow("100") << qint64(100) << "100  B";
        QTest::newRow("102") << qint64(102) << "102  B";
        // 102 / 1024 is 0.0996 and stays in bytes, while 103 / 1024 is 0.1006 and moves up: a unit
        // is used from a tenth of it onwards.
        QTest::newRow("103") << qint64(103) << "0.10  KB";
        QTest::newRow("1024") << qint64(1024) << "1.0  KB";
        QTest::newRow("1536") << qint64(1536) << "1.5  KB";
        QTest::newRow("104857") << qint64(104857) << "102.39  KB";
        QTest::newRow("110000") << qint64(110000) << "0.10  MB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0  MB";
        QTest::newRow("10485760") << qint64(10485760) << "10.0  MB";
        QTest::newRow("112640000") << qint64(112640000) << "0.10  GB";
        QTest::newRow("3221225472") << qint64(3221225472) << "3.0  GB";
        QTest::newRow("97.65625 KB cut, not rounded") << qint64(100000) << "97.65  KB";
        QTest::newRow("1.999 KB cut") << qint64(2047) << "1.99  KB";
    }
    void printSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CacheUtil::getPrintSize(bytes), text);
    }
    // A missing size prints differently from a size of zero, which gives "0  B".
    void printSizeOfNothing() { QCOMPARE(CacheUtil::getPrintSize(std::nullopt), QString("0KB")); }

    void emptyFolder() {
        QCOMPARE(test_support::await(CacheUtil::total()), QString("0  B"));
        test_support::await(CacheUtil::clear());
        QVERIFY(QFileInfo(cache_).isDir());
    }

    void nestedFoldersAreMeasuredAndEmptiedButKept() {
        writeFile(cache_ + "/a.bin", 1000);
        writeFile(cache_ + "/img/b.bin", 24);
        writeFile(cache_ + "/img/deep/er/c.bin", 512);
        writeFile(cache_ + "/.hidden", 0);
        // 1000 + 24 + 512 + 0 = 1536 bytes, which is 1.5 KB, so every level is counted.
        QCOMPARE(test_support::await(CacheUtil::total()), QString("1.5  KB"));
        test_support::await(CacheUtil::clear());
        QVERIFY(filesUnder(cache_).isEmpty());
        QVERIFY(QFileInfo(cache_ + "/img/deep/er").isDir());
        QCOMPARE(test_support::await(CacheUtil::total()), QString("0  B"));
    }

    void linksAreEntriesOfTheirOwn() {
        QTemporaryDir outside;
        writeFile(outside.path() + "/keep.bin", 4096);
        writeFile(outside.path() + "/sub/keep2.bin", 10);
        QVERIFY(QFile::link(outside.path() + "/keep.bin", cache_ + "/file-link"));
        QVERIFY(QFile::link(outside.path(), cache_ + "/dir-link"));
        writeFile(cache_ + "/own.bin", 50);

        QCOMPARE(test_support::await(CacheUtil::total()),
                 QString("50  B"));  // nothing behind a link counts
        // Clearing removes the links themselves; the 4096-byte target and the file below the
        // linked folder must survive.
        test_support::await(CacheUtil::clear());
        QVERIFY(!QFileInfo(cache_ + "/file-link").isSymLink());
        QVERIFY(!QFileInfo(cache_ + "/dir-link").isSymLink());
        QVERIFY(filesUnder(cache_).isEmpty());
        QCOMPARE(QFileInfo(outside.path() + "/keep.bin").size(), 4096);
        QVERIFY(QFile::exists(outside.path() + "/sub/keep2.bin"));
    }

    void nothingOutsideItsOwnFolderIsTouched() {
        // Siblings in the temporary directory belong to others.
        const QString tmp = QFileInfo(cache_).absolutePath();
        writeFile(tmp + "/other-program/file", 10);
        writeFile(tmp + "/loose-file", 10);
        writeFile(cache_ + "/mine", 10);
        test_support::await(CacheUtil::clear());
        QVERIFY(QFile::exists(tmp + "/other-program/file"));
        QVERIFY(QFile::exists(tmp + "/loose-file"));
        QVERIFY(!QFile::exists(cache_ + "/mine"));
    }

    void noCacheFolder() {
        // A link planted where the folder belongs: there is no cache folder, and nothing is
        // followed.
        QTemporaryDir outside;
        writeFile(outside.path() + "/victim", 10);
        // The real folder has to go first, since a link can't be made where something already
        // exists.
        QVERIFY(QDir(cache_).removeRecursively());
        QVERIFY(QFile::link(outside.path(), cache_));
        // The linked folder holds 10 bytes, yet the answer is the text for a missing size, not the
        // "0  B" of an empty folder.
        QCOMPARE(test_support::await(CacheUtil::total()), QString("0KB"));
        test_support::await(CacheUtil::clear());
        QVERIFY(QFile::exists(outside.path() + "/victim"));
    }

    void failureStopsAtTheEntry() {
        // A folder whose entries nobody can remove, root included: the kernel's own list of
        // this process's open files. The clear reports the first refusal instead of going on.
        const QString proc = QStringLiteral("/proc/self/fdinfo");
        if (!QFileInfo(proc).isDir()) QSKIP("no /proc here");
        CacheUtil::setFolderForTesting(proc);
        QVERIFY_THROWS_EXCEPTION(CacheUtil::Failure, test_support::await(CacheUtil::clear()));
        // Entry 0 stands for descriptor 0, standard input, and must still be listed after the
        // refused clear.
        QVERIFY(QFile::exists(proc + "/0"));
    }
};

QTEST_GUILESS_MAIN(CacheUtilTest)
#include "test_cache_util.moc"
