/*
 * Each intercepted sync call is counted in atomics shared by all threads, then forwarded to the
 * next definition of the same name.
 */
#include "sync_watch.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> allCalls{0};
std::atomic<int> uiCalls{0};
thread_local bool isUiThread = false;

using SyncFn = int (*)(int);

int forward(const char* name, int fd) {
    ++allCalls;
    if (isUiThread) ++uiCalls;
    // RTLD_NEXT skips this program's own definition, which would otherwise call itself without
    // end.
    auto real = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name));
    return real ? real(fd) : 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    return forward("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    return forward("fdatasync", fd);
}

namespace test_support::sync_watch {

void markUiThread() {
    isUiThread = true;
}

// Clears only the counts: a thread once marked stays marked.
void reset() {
    allCalls = 0;
    uiCalls = 0;
}

int all() {
    return allCalls;
}

int onUiThread() {
    return uiCalls;
}

}  // namespace test_support::sync_watch
