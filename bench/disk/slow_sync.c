// Preloaded into a program to stand for a busy disk: every call that waits for data to reach the
// disk takes 500 ms longer (VELMOR_SLOW_SYNC_MS sets another figure). At the program's end it
// prints how many such calls its main thread made ("slow_sync main_thread_syncs=N all=M") to
// standard error, so a run shows who waited; with VELMOR_SLOW_SYNC_LOG set, it also prints each
// of the main thread's calls as it starts: the monotonic clock in ms and the file.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static atomic_int all_calls;
static atomic_int main_calls;

static void slow_down(int fd) {
    atomic_fetch_add(&all_calls, 1);
    if (syscall(SYS_gettid) == getpid()) {
        atomic_fetch_add(&main_calls, 1);
        if (getenv("VELMOR_SLOW_SYNC_LOG")) {
            char link[64];
            char target[512] = "?";
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            const ssize_t n = readlink(link, target, sizeof target - 1);
            if (n > 0) target[n] = 0;
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            fprintf(stderr, "slow_sync ui_sync at_ms=%lld file=%s\n",
                    (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000, target);
        }
    }
    const char* text = getenv("VELMOR_SLOW_SYNC_MS");
    const long ms = text ? atol(text) : 500;
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

static void* real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

int fsync(int fd) {
    slow_down(fd);
    return ((int (*)(int))real("fsync"))(fd);
}

int fdatasync(int fd) {
    slow_down(fd);
    return ((int (*)(int))real("fdatasync"))(fd);
}

int msync(void* addr, size_t length, int flags) {
    if (flags & MS_SYNC) slow_down(-1);
    return ((int (*)(void*, size_t, int))real("msync"))(addr, length, flags);
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
    slow_down(fd);
    return ((int (*)(int, off64_t, off64_t, unsigned int))real("sync_file_range"))(fd, offset,
                                                                                   nbytes, flags);
}

__attribute__((destructor)) static void report(void) {
    fprintf(stderr, "slow_sync main_thread_syncs=%d all=%d\n", atomic_load(&main_calls),
            atomic_load(&all_calls));
}
