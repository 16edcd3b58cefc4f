/*
 * Checks where the program's folders land on disk and who may use them, with a throwaway root for
 * each case. init makes a temporary directory and points the path functions at it; cleanup resets
 * that root, and the next init replaces root_, which deletes the previous tree. The refusal cases
 * put something at the cache path first and expect an empty string back.
 */
#include "services/app_info.h"
#include "services/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace paths = services::paths;

namespace {
mode_t modeOf(const QString& path) {
    // Zeroed, so a failed lstat gives mode 0 and a comparison with 0700 fails.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
}  // namespace

class PathsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString expectedCache() const {
        return root_->path() + QStringLiteral("/tmp/velmor-%1").arg(::geteuid());
    }

  private slots:
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        paths::useTestRoot(root_->path());
    }
    void cleanup() { paths::useTestRoot({}); }

    void foldersAreMadeWhenMissing() {
        QCOMPARE(paths::documentsDir(), root_->path() + "/documents");
        QVERIFY(QFileInfo(paths::documentsDir()).isDir());
        QVERIFY(QFileInfo(paths::configDir()).isDir());
        QCOMPARE(modeOf(paths::configDir()), mode_t(0700));
    }

    void cacheFolderIsPrivate() {
        const QString dir = paths::cacheDir();
        QCOMPARE(dir, expectedCache());
        QCOMPARE(modeOf(dir), mode_t(0700));
        // An existing folder left open to others is closed again.
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        QCOMPARE(paths::cacheDir(), dir);
        QCOMPARE(modeOf(dir), mode_t(0700));
    }

    void plantedLinkIsRefused() {
        QTemporaryDir elsewhere;
        // The target is a real folder of this user, so a check that followed the link would accept
        // it.
        QVERIFY(QFile::link(elsewhere.path(), expectedCache()));
        QVERIFY(paths::cacheDir().isEmpty());
        QVERIFY(QFileInfo(expectedCache()).isSymLink());  // left alone
    }

    void plantedFileIsRefused() {
        QFile f(expectedCache());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(paths::cacheDir().isEmpty());
    }

    void folderOfAnotherUserIsRefused() {
        // An ordinary run reports this case as skipped, not as passed.
        if (::geteuid() != 0) QSKIP("only root can give a folder away");
        QVERIFY(QDir().mkpath(expectedCache()));
        QCOMPARE(::chown(QFile::encodeName(expectedCache()).constData(), 65534, 65534), 0);
        QVERIFY(paths::cacheDir().isEmpty());
    }

    void versionComesFromTheProject() {
        QCOMPARE(services::app_info::version(), QString("1.0.0"));
        QVERIFY(!services::app_info::buildNumber().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "test_paths.moc"
