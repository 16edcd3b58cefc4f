// The Windows half of the device-information service: Win32 calls only, no Qt.
#ifdef _WIN32

#include "services/windows_device_record.h"

#include <windows.h>

#include <memory>

namespace services {

namespace {

// Converts in two passes, one to measure and one to fill. With length -1 the count includes the
// terminating null, which is then removed: "ab" measures 3 bytes and returns 2. With an explicit
// length no terminator is added. Null or empty text, or a failed conversion, gives an empty
// string.
std::string utf8(const wchar_t* text, int length = -1) {
    if (!text) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    if (length == -1 && !out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

Key openKey(const wchar_t* path) {
    HKEY key = nullptr;
    // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit registry view, where it would
    // otherwise be redirected. Failure gives an empty Key, which rawValue() treats as a missing
    // value.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return Key();
    return Key(key);
}

// Asks for the size, then reads. A value that grows between the two calls fails the second and
// comes back absent; one that shrinks is cut to the size the second call reports. A value of zero
// bytes is present but empty.
std::optional<std::vector<std::uint8_t>> rawValue(HKEY key, const wchar_t* name, DWORD* type) {
    if (!key) return std::nullopt;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<std::uint8_t> data(size);
    if (size > 0 && RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return data;
}

std::optional<std::string> textValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    auto data = rawValue(key, name, &type);
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    const auto* chars = reinterpret_cast<const wchar_t*>(data->data());
    // Registry text may be stored with or without terminating nulls, so the length comes from the
    // byte count and trailing nulls are stripped. Six bytes holding "ab" and a null give 3, then 2
    // characters.
    size_t count = data->size() / sizeof(wchar_t);
    while (count > 0 && chars[count - 1] == L'\0') --count;
    return utf8(chars, int(count));
}

std::optional<std::int64_t> numberValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    auto data = rawValue(key, name, &type);
    if (!data) return std::nullopt;
    if (type == REG_DWORD && data->size() >= 4) {
        DWORD v = 0;
        memcpy(&v, data->data(), 4);
        // DWORD is unsigned, so 0xFFFFFFFF widens to 4294967295 and not to -1.
        return std::int64_t(v);
    }
    if (type == REG_QWORD && data->size() >= 8) {
        std::int64_t v = 0;
        memcpy(&v, data->data(), 8);
        return v;
    }
    return std::nullopt;
}

}  // namespace

WindowsDeviceRecord readWindowsDeviceRecord() {
    WindowsDeviceRecord r;

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    r.numberOfCores = int(system.dwNumberOfProcessors);

    DWORD size = 0;
    // With no buffer the call fails but reports the size including the null; on success the second
    // call sets size to the length without it.
    GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &size);
    if (size > 0) {
        std::wstring name(size, L'\0');
        if (GetComputerNameExW(ComputerNameDnsFullyQualified, name.data(), &size))
            r.computerName = utf8(name.c_str(), int(size));
    }

    ULONGLONG kilobytes = 0;
    if (GetPhysicallyInstalledSystemMemory(&kilobytes)) r.systemMemoryInKilobytes = kilobytes;

    wchar_t user[257] = {};
    DWORD userSize = 257;
    if (GetUserNameW(user, &userSize)) r.userName = utf8(user);

    // RtlGetVersion tells the truth where GetVersionEx answers by the manifest.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // If the function cannot be found, version keeps its zeros and so do the fields copied from
    // it.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto fn = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (fn) fn(&version);
    }
    r.majorVersion = version.dwMajorVersion;
    r.minorVersion = version.dwMinorVersion;
    r.buildNumber = version.dwBuildNumber;
    r.platformId = version.dwPlatformId;
    r.csdVersion = utf8(version.szCSDVersion);
    r.servicePackMajor = version.wServicePackMajor;
    r.servicePackMinor = version.wServicePackMinor;
    r.suitMask = version.wSuiteMask;
    r.productType = version.wProductType;
    r.reserved = version.wReserved;

    const Key current = openKey(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // k is borrowed and may be null; current closes the key at the end of the function.
    HKEY k = current.get();
    r.buildLab = textValue(k, L"BuildLab");
    r.buildLabEx = textValue(k, L"BuildLabEx");
    {
        DWORD type = 0;
        auto id = rawValue(k, L"DigitalProductId", &type);
        if (id && type == REG_BINARY) r.digitalProductId = std::move(*id);
    }
    r.displayVersion = textValue(k, L"DisplayVersion");
    r.editionId = textValue(k, L"EditionID");
    r.installDate = numberValue(k, L"InstallDate");
    r.productId = textValue(k, L"ProductId");
    r.productName = textValue(k, L"ProductName");
    r.registeredOwner = textValue(k, L"RegisteredOwner");
    r.releaseId = textValue(k, L"ReleaseId");

    const Key sqm = openKey(L"SOFTWARE\\Microsoft\\SQMClient");
    // A missing id becomes empty text here, while the other registry texts stay absent.
    r.deviceId = textValue(sqm.get(), L"MachineId").value_or(std::string());
    return r;
}

}  // namespace services

#endif  // _WIN32
