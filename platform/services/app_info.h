#pragma once
// The application's own version, as the package information reports it: the version text (three
// dotted numbers, compared with the update service's) and the build number beside it.

#include <QString>

#ifndef VELMOR_APP_VERSION
#error "VELMOR_APP_VERSION comes from the project version in CMake"
#endif
#ifndef VELMOR_APP_BUILD_NUMBER
#define VELMOR_APP_BUILD_NUMBER "1"
#endif

namespace services::app_info {

inline QString version() {
    return QStringLiteral(VELMOR_APP_VERSION);
}
inline QString buildNumber() {
    return QStringLiteral(VELMOR_APP_BUILD_NUMBER);
}

}  // namespace services::app_info
