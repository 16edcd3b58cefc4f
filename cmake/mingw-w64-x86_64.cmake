# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, so that
# std::thread and std::mutex exist) and runs the results under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_velmor_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_velmor_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_velmor_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_velmor_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_velmor_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and try_run) run under wine, in the prefix that WINEPREFIX names.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
