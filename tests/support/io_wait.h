#pragma once
// Real-time limits on waits for I/O (a reply from the local service, a file, a child) grow
// with the build's slowdown: a sanitizer build sets the same factor that stretches every test's
// own CTest time-out, and passes it in as VELMOR_TEST_TIMEOUT_FACTOR.

#ifndef VELMOR_TEST_TIMEOUT_FACTOR
#define VELMOR_TEST_TIMEOUT_FACTOR 1
#endif

namespace fixture {

inline constexpr int kTimeoutFactor = VELMOR_TEST_TIMEOUT_FACTOR;

// A wait's limit in milliseconds, as written for the normal build, scaled for this one.
constexpr int ioWaitMs(int ms) {
    return ms * kTimeoutFactor;
}

}  // namespace fixture
