#pragma once
// What the tests of the embedded browser check about it from outside the program: that the QR
// page is painted, that QtWebEngine did not start without its shared GL context (it says so and
// still paints, without the GPU), and that the GL driver is not mapped before a page needs it.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace browser_checks {

// The stand-in QR page is on screen in square: its white ground and its black modules fill it.
inline bool qrShown(const QImage& shot, const QRect& square) {
    int black = 0, white = 0;
    for (int y = square.top(); y <= square.bottom(); y += 2) {
        for (int x = square.left(); x <= square.right(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++black;
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
        }
    }
    const int all = (square.width() / 2) * (square.height() / 2);
    return black > all / 10 && white > all / 5;
}

// QtWebEngine's own lines for a start without the shared GL context: when its library loads,
// and at its first page.
inline const QStringList& webEngineStartWarnings() {
    static const QStringList warnings{
        QStringLiteral("Qt WebEngine seems to be initialized from a plugin"),
        QStringLiteral("WebEngineContext used before QtWebEngineCore::initialize()")};
    return warnings;
}

// The first of those lines in log, or an empty text.
inline QString webEngineStartWarning(const QStringList& log) {
    for (const QString& line : log)
        for (const QString& warning : webEngineStartWarnings())
            if (line.contains(warning)) return line;
    return {};
}

// The first mapping of a GL driver (Mesa's libLLVM or a *_dri.so) in the maps of the process
// (a pid, or "self"), or an empty text.
inline QString glDriverMapped(const QString& process = QStringLiteral("self")) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process));
    if (!maps.open(QIODevice::ReadOnly)) return QStringLiteral("(no maps of %1)").arg(process);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash < 0) continue;
        const QByteArray file = line.mid(slash + 1);
        if (file.startsWith("libLLVM") || file.endsWith("_dri.so")) return QString::fromUtf8(line);
    }
    return {};
}

}  // namespace browser_checks
