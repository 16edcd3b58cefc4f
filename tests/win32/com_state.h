#pragma once
// The calling thread's COM apartment, as the stand-ins report it: the host must hand control to
// the browser's process start-up before it initialises COM, and the application must find COM
// initialised for its thread.

#include <windows.h>
// After windows.h, whose types it needs.
#include <objbase.h>

inline const char* ComState() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (CoGetApartmentType(&type, &qualifier) == CO_E_NOTINITIALIZED) return "not initialised";
    switch (type) {
        case APTTYPE_STA:
        case APTTYPE_MAINSTA:
            return "single-threaded";
        case APTTYPE_MTA:
            return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? "implicit multi-threaded"
                                                              : "multi-threaded";
        default:
            return "other";
    }
}
