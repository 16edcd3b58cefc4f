#pragma once
// One line on the standard output, flushed at once: the driver reads the stand-ins' lines from a
// file while the host may still be running, and a crash must not lose them.

#include <cstdarg>
#include <cstdio>

inline void StubLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
