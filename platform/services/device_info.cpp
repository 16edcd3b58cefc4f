/*
 * Builds the Linux device record from text files under a root folder, and passes on the Windows
 * record made elsewhere. readLinux() loads os-release, parseOsRelease() turns it into a key table,
 * and field() copies entries out so that a missing key stays absent. The coroutine wrappers do
 * this work without suspending.
 */
#include "services/device_info.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace services {

namespace {

// One value with its quoting undone.
QString unquote(const QString& raw) {
    const QString v = raw.trimmed();
    // Single quotes keep backslashes as they are. The size test stops a lone quote mark from
    // serving as both ends.
    if (v.size() >= 2 && v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\''))
        return v.mid(1, v.size() - 2);
    if (v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) {
        QString out;
        const QString inner = v.mid(1, v.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // A backslash is dropped and the next character kept: a\"b becomes a"b. A backslash at
            // the very end has nothing to escape and stays.
            if (inner[i] == QLatin1Char('\\') && i + 1 < inner.size()) ++i;
            out += inner[i];
        }
        return out;
    }
    return v;
}

std::optional<QString> field(const QHash<QString, QString>& map, const char* key) {
    auto it = map.find(QString::fromLatin1(key));
    if (it == map.end()) return std::nullopt;
    return *it;
}

std::optional<QString> readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QHash<QString, QString> parseOsRelease(const QString& text) {
    QHash<QString, QString> out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Skips lines with no = and lines with an empty key. Only the first = splits, so A=b=c
        // gives A the value b=c; a repeated key keeps its last value.
        if (eq <= 0) continue;
        out.insert(t.left(eq).trimmed(), unquote(t.mid(eq + 1)));
    }
    return out;
}

DeviceInfoService& DeviceInfoService::instance() {
    static DeviceInfoService service;
    return service;
}

LinuxDeviceRecord DeviceInfoService::readLinux(const QString& root) {
    const QDir dir(root);
    std::optional<QString> text = readText(dir.filePath(QStringLiteral("etc/os-release")));
    // The fallback is for a file that cannot be opened; an empty one in etc still counts as found.
    if (!text) text = readText(dir.filePath(QStringLiteral("usr/lib/os-release")));
    if (!text) throw PlatformError("no readable os-release");
    const QHash<QString, QString> map = parseOsRelease(*text);
    LinuxDeviceRecord r;
    r.name = field(map, "NAME");
    r.version = field(map, "VERSION");
    r.id = field(map, "ID");
    if (auto like = field(map, "ID_LIKE"))
        r.idLike = like->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    r.versionCodename = field(map, "VERSION_CODENAME");
    r.versionId = field(map, "VERSION_ID");
    r.prettyName = field(map, "PRETTY_NAME");
    r.buildId = field(map, "BUILD_ID");
    r.variant = field(map, "VARIANT");
    r.variantId = field(map, "VARIANT_ID");
    if (auto id = readText(dir.filePath(QStringLiteral("etc/machine-id")))) {
        const QString trimmed = id->trimmed();
        if (!trimmed.isEmpty()) r.machineId = trimmed;
    }
    return r;
}

QCoro::Task<LinuxDeviceRecord> DeviceInfoService::linuxInfo() {
    co_return readLinux(root_);
}

#ifdef _WIN32
QCoro::Task<WindowsDeviceRecord> DeviceInfoService::windowsInfo() {
    co_return readWindowsDeviceRecord();
}
#endif

}  // namespace services
