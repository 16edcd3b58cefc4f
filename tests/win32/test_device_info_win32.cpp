// The Windows half of the device-information service under wine: the record's Win32 readers
// answer with plausible values. Plain C++ without Qt, cross-built with the Windows host and run in
// its wine prefix.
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

int wmain() {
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
