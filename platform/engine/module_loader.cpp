#include "engine/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QList>

namespace engine {

QString modulePath(const QString& builtPath) {
    const QString name = QFileInfo(builtPath).fileName();
    if (!name.isEmpty() && QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(name);
        if (QFileInfo::exists(beside)) return beside;
    }
    return QFileInfo::exists(builtPath) ? builtPath : QString();
}

QFunctionPointer loadModuleSymbol(const QString& path, const char* symbol, QString* error) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("not found");
        return nullptr;
    }
    // Never unloaded, never deleted; held here, so a leak check sees them as the run's own.
    static QList<QLibrary*> kept;
    auto* library = kept.emplace_back(new QLibrary(path));
    if (!library->load()) {
        if (error) *error = library->errorString();
        return nullptr;
    }
    QFunctionPointer resolved = library->resolve(symbol);
    if (!resolved && error) *error = library->errorString();
    return resolved;
}

}  // namespace engine
