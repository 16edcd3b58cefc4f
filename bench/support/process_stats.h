#pragma once
// What the start bench's programs report of themselves, read the same way in each: the launcher,
// the probe inside `video` and the bare yardsticks compare these figures with one another.

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace bench {

// CLOCK_MONOTONIC: the launcher reads it before it starts a program, the program at its milestones.
inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Peak resident memory (VmHWM) in KiB.
inline long peakKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(status);
    return kib;
}

// With VELMOR_BENCH_MAPS set, the libraries mapped at the first frame, for a look at what a
// start loads.
inline void dumpMaps() {
    const QByteArray target = qgetenv("VELMOR_BENCH_MAPS");
    if (target.isEmpty()) return;
    std::FILE* in = std::fopen("/proc/self/maps", "r");
    std::FILE* out = std::fopen(target.constData(), "w");
    char line[1024];
    while (in && out && std::fgets(line, sizeof line, in)) std::fputs(line, out);
    if (in) std::fclose(in);
    if (out) std::fclose(out);
}

}  // namespace bench
