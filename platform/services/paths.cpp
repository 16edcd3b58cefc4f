/*
 * Works out the documents, config and cache folders, creates them on request and applies the
 * overrides held in one process-wide struct. The overrides are read on each call, so a change
 * counts from the next call on. The documents and config paths are returned even when creating
 * them failed, while the cache folder must first pass checks and otherwise comes back empty.
 */
#include "services/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace services::paths {

namespace {

struct Overrides {
    QString documents;
    QString config;
    QString tempRoot;
};

Overrides& overrides() {
    static Overrides o;
    return o;
}

QString ensured(const QString& dir) {
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString cacheFolderName() {
#ifdef Q_OS_UNIX
    // Per user, so two accounts sharing /tmp never meet in one folder.
    return QStringLiteral("velmor-%1").arg(::geteuid());
#else
    return QStringLiteral("velmor");
#endif
}

}  // namespace

QString documentsDir() {
    if (!overrides().documents.isEmpty()) return ensured(overrides().documents);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/Documents");
    return ensured(dir);
}

// The permissions are set on each call, so a folder that already existed, or an override, is
// narrowed too.
QString configDir() {
    QString dir = overrides().config;
    if (dir.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
        dir = base + QStringLiteral("/velmor");
    }
    dir = ensured(dir);
    // The settings key lives here: keep the folder to the user alone.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString cacheDir() {
    const QString root = overrides().tempRoot.isEmpty() ? QDir::tempPath() : overrides().tempRoot;
    const QString dir = QDir::cleanPath(root + QLatin1Char('/') + cacheFolderName());
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(dir);
    // mkdir makes only the last level, so the root must already exist. EEXIST goes on to the
    // checks below, which decide whether the folder found there may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat: a link planted under that name by someone else must not redirect our deletes.
    if (::lstat(native.constData(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    // Mode 0755 & 077 gives 055, so it is cut to 0700; 0700 gives 0 and needs no chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return {};
    return dir;
#else
    if (!QDir().mkpath(dir)) return {};
    const QFileInfo info(dir);
    if (info.isSymLink() || !info.isDir()) return {};
    return dir;
#endif
}

void setDocumentsDir(const QString& dir) {
    overrides().documents = dir;
}
void setConfigDir(const QString& dir) {
    overrides().config = dir;
}
void setTempRoot(const QString& dir) {
    overrides().tempRoot = dir;
}

void useTestRoot(const QString& root) {
    setDocumentsDir(root + QStringLiteral("/documents"));
    setConfigDir(root + QStringLiteral("/config"));
    // The root is created here because cacheDir() on Unix does not make missing parents.
    setTempRoot(ensured(root + QStringLiteral("/tmp")));
}

}  // namespace services::paths
