#ifndef VELMOR_WINDOW_FRAME_API_H_
#define VELMOR_WINDOW_FRAME_API_H_
/*
 * The window-frame kit's interface table. The kit's native half is linked into the host, which
 * exports the table under VELMOR_WINDOW_FRAME_API_SYMBOL; the application finds it with
 * dlsym(RTLD_DEFAULT, ...) (on Windows: GetProcAddress on the executable's module). Where the
 * symbol is missing (the application without the host) the application's title-bar buttons do
 * nothing.
 */

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VELMOR_WINDOW_FRAME_API_SYMBOL "velmor_window_frame_api"

/* Flags of the kit's configuration, fixed before the host's entry point runs. */
#define VELMOR_FRAME_CUSTOM_FRAME 0x1u /* frameless window; the application draws its title bar */
#define VELMOR_FRAME_HIDE_ON_STARTUP 0x2u /* hidden until the application allows it to be shown */

typedef struct {
    size_t struct_size;
    /* The application's first frame is on screen: the window may now be shown. */
    void (*set_window_can_be_shown)(bool can_be_shown);
    /* The height of the title bar, in logical pixels. */
    double (*title_bar_height)(void);
    /* Called on a press in the drag area: the window follows the pointer until the release. */
    void (*start_drag)(void);
    void (*minimize)(void);
    void (*maximize_or_restore)(void);
    bool (*is_maximized)(void);
    void (*close)(void);
} VelmorWindowFrameApi;

#ifdef __cplusplus
}
#endif

#endif /* VELMOR_WINDOW_FRAME_API_H_ */
