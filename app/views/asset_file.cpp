/*
 * Turns asset keys into file paths under one folder, either the one set at start-up or one looked
 * for beside the executable.
 */
#include "views/asset_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace assets {

namespace {
QString& configured() {
    static QString dir;
    return dir;
}
}  // namespace

void setAssetsDir(const QString& dir) {
    configured() = dir;
}

QString assetsDir() {
    // An empty setting counts as unset and leads to the search.
    if (!configured().isEmpty()) return configured();
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {exeDir + QStringLiteral("/data/assets"), exeDir + QStringLiteral("/../data/assets")}) {
        if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    }
    // With neither folder present the first candidate is still returned, so the path may not
    // exist.
    return QDir::cleanPath(exeDir + QStringLiteral("/data/assets"));
}

QString assetFile(const QString& key) {
    QString relative = key;
    if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
    return assetsDir() + QLatin1Char('/') + relative;
}

}  // namespace assets
