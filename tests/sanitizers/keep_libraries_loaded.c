/* Linked into every program of the sanitizer build: libraries stay mapped until the process
 * ends. libVLC unloads its plugins and the GL loader its driver before the leak check runs at
 * exit; the blocks those libraries keep from their static data then look unreferenced, and their
 * frames come from no known module, so no suppression can name them. Kept loaded, their data
 * stays a root and the check sees what it would see in a library that is never unloaded. */
#include <dlfcn.h>

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
