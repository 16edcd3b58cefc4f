// The Windows half of the device-information service under wine: the record's Win32 readers
// answer with plausible values. Plain C++ without Qt, built by the Windows stage with mingw-w64:
//
//   x86_64-w64-mingw32-g++ -std=c++20 -O1 -I platform tests/win32/test_device_info_win32.cpp \
//       platform/services/device_info_win32.cpp -o test_device_info_win32.exe -static
//   wine64 test_device_info_win32.exe
//
// Exit code 0 when every check holds; one line per failed check otherwise.

#include "services/windows_device_record.h"

#include <cstdio>

namespace {
int failures = 0;
void check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    std::printf("FAIL: %s\n", what);
}
}  // namespace

int main() {
    const services::WindowsDeviceRecord r = services::readWindowsDeviceRecord();
    check(r.numberOfCores >= 1, "numberOfCores is at least 1");
    check(!r.computerName.empty(), "computerName is read");
    check(r.systemMemoryInKilobytes >= 64 * 1024, "installed memory is read in kilobytes");
    check(!r.userName.empty(), "userName is read");
    check(r.majorVersion >= 5, "majorVersion comes from RtlGetVersion");
    check(r.buildNumber > 0, "buildNumber is read");
    check(r.platformId == 2, "platformId is VER_PLATFORM_WIN32_NT");
    check(r.productName.has_value() && !r.productName->empty(),
          "ProductName is read from the registry");
    // wine keeps no SQM machine id: the value is empty, never missing.
    check(r.deviceId.size() < 200, "deviceId is a short text");
    if (r.installDate) check(*r.installDate > 0, "InstallDate is seconds since 1970");
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
