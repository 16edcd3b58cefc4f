#pragma once
// The Windows device record, free of Qt so that its reader builds with the Windows toolchain
// alone. Values are as Windows gives them: the page turns them into its rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct WindowsDeviceRecord {
    int numberOfCores = 0;                      // logical processors
    std::string computerName;                   // fully qualified DNS name (UTF-8)
    std::uint64_t systemMemoryInKilobytes = 0;  // physically installed
    std::string userName;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::string csdVersion;
    std::uint16_t servicePackMajor = 0;
    std::uint16_t servicePackMinor = 0;
    std::uint16_t suitMask = 0;
    std::uint8_t productType = 0;
    std::uint8_t reserved = 0;
    // HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion; absent when the value is missing.
    std::optional<std::string> buildLab;
    std::optional<std::string> buildLabEx;
    std::optional<std::vector<std::uint8_t>> digitalProductId;
    std::optional<std::string> displayVersion;
    std::optional<std::string> editionId;
    std::optional<std::int64_t> installDate;  // seconds since 1970
    std::optional<std::string> productId;
    std::optional<std::string> productName;
    std::optional<std::string> registeredOwner;
    std::optional<std::string> releaseId;
    // HKLM\SOFTWARE\Microsoft\SQMClient MachineId; empty when absent.
    std::string deviceId;
};

#ifdef _WIN32
// Reads the running system with Win32 calls (kernel32, advapi32, ntdll).
WindowsDeviceRecord readWindowsDeviceRecord();
#endif

}  // namespace services
