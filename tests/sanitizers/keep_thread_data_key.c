/* Linked into every program of the sanitizer build: Qt Core's thread-data key outlives Qt's own
 * finalizers. At exit Qt deletes the key whose destructor frees each thread's QThreadData. A
 * QThread that has finished but not yet ended (QtTest's watchdog, joined at the very end of the
 * test run, on a busy machine) then passes its thread-specific data after the deletion: glibc
 * drops the value without calling the destructor, the last pointer to that thread's QThreadData is
 * gone, and the leak check that runs after the finalizers reports 152 bytes from an unnamed frame
 * of libQt6Core. Kept, the key's destructor frees the data whenever the thread gets there, and a
 * thread still on its way holds the data where the check sees it. Keys of every other library are
 * deleted as they ask. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <string.h>

static int deletedByQtCore(const void* caller) {
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "/libQt6Core.so");
}

int pthread_key_delete(pthread_key_t key) {
    if (deletedByQtCore(__builtin_return_address(0))) return 0;
    int (*real)(pthread_key_t) = (int (*)(pthread_key_t))dlsym(RTLD_NEXT, "pthread_key_delete");
    return real ? real(key) : 0;
}
