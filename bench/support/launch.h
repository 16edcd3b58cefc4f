#pragma once
// What the launchers share: the benches that start `video` (or a yardstick) as a process of its
// own, read the report its probe writes and print the medians of many runs.

#include "process_stats.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace bench {

// The environment of a cold start: an empty home, cache and settings folder under home.
inline QProcessEnvironment coldEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    return env;
}

// Starts program with env, its errors on ours and its output dropped, and gives the monotonic
// time read just before the start; nullopt when it did not start.
inline std::optional<qint64> startProgram(QProcess& process, const QString& program,
                                          const QProcessEnvironment& env) {
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 started = monotonicNs();
    process.start();
    if (!process.waitForStarted()) return std::nullopt;
    return started;
}

// The values after `key` in a report of "key value..." lines, once the line is there with at
// least one value (a line being written may not have its values yet).
inline std::optional<QList<QByteArray>> reportLine(const QString& path, const QByteArray& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() >= 2 && parts[0] == key) return parts.mid(1);
    }
    return std::nullopt;
}

// The value at q (0 … 1) of the sorted values, the nearest rank; 0 for none.
inline double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5))];
}

inline double median(std::vector<double> values) {
    return quantile(std::move(values), 0.5);
}

// One line of a summary: the label in a column `width` wide, then median, min and max.
inline void summary(const char* label, std::vector<double> values, const char* unit, int width) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    std::printf("%-*s median %8.1f %s   min %8.1f   max %8.1f\n", width, label, median(values),
                unit, values.front(), values.back());
}

}  // namespace bench
