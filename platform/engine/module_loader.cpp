#include "engine/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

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
    // The handle only loads: a library stays loaded when its QLibrary goes, and the hint keeps
    // it mapped even through Qt's own unloading of its libraries at exit, while the module's
    // threads and static objects may still be in use.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error) *error = library.errorString();
        return nullptr;
    }
    QFunctionPointer resolved = library.resolve(symbol);
    if (!resolved && error) *error = library.errorString();
    return resolved;
}

}  // namespace engine
