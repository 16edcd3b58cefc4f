#pragma once
// The device-information service: one record of the running platform. Linux reads os-release
// (/etc, else /usr/lib) and /etc/machine-id; Windows asks Win32 (windows_device_record.h). The
// other platforms' records exist so that their rows can be made, and tested, anywhere.
//
// A platform call that fails throws PlatformError; a field the platform does not report is
// absent.

#include "services/windows_device_record.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace services {

class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LinuxDeviceRecord {
    std::optional<QString> name;
    std::optional<QString> version;
    std::optional<QString> id;
    std::optional<QStringList> idLike;
    std::optional<QString> versionCodename;
    std::optional<QString> versionId;
    std::optional<QString> prettyName;
    std::optional<QString> buildId;
    std::optional<QString> variant;
    std::optional<QString> variantId;
    std::optional<QString> machineId;
};

struct MacOsDeviceRecord {
    std::optional<QString> computerName, hostName, arch, model, kernelVersion, osRelease;
    std::optional<qint64> activeCPUs, memorySize, cpuFrequency;
    std::optional<QString> systemGUID;
};

struct IosDeviceRecord {
    std::optional<QString> name, systemName, systemVersion, model, localizedModel,
        identifierForVendor;
    bool isPhysicalDevice = true;
    std::optional<QString> sysname, nodename, release, version, machine;
};

struct AndroidDeviceRecord {
    struct Version {
        std::optional<QString> securityPatch;
        qint64 sdkInt = 0;
        std::optional<QString> release;
        std::optional<qint64> previewSdkInt;
        std::optional<QString> incremental, codename, baseOS;
    } version;
    std::optional<QString> board, bootloader, brand, device, display, fingerprint, hardware, host,
        id, manufacturer, model, product;
    QStringList supported32BitAbis, supported64BitAbis, supportedAbis;
    std::optional<QString> tags, type;
    bool isPhysicalDevice = true;
    QStringList systemFeatures;
    struct Display {
        double sizeInches = 0;
        double widthPx = 0, heightPx = 0;
        double xDpi = 0, yDpi = 0;
    } displayMetrics;
};

// The os-release format: KEY=value lines, values optionally quoted ("..." or '...') with
// backslash escapes inside double quotes; comments and blank lines skipped.
QHash<QString, QString> parseOsRelease(const QString& text);

class DeviceInfoService {
  public:
    // The one service of the run, made on first use.
    static DeviceInfoService& instance();

    // Throws PlatformError when no os-release can be read.
    QCoro::Task<LinuxDeviceRecord> linuxInfo();
    // Reads under root instead of "/" (tests).
    static LinuxDeviceRecord readLinux(const QString& root);
    // The folder linuxInfo reads under; "/" unless a test set another.
    void setRootForTesting(const QString& root) { root_ = root; }

#ifdef _WIN32
    QCoro::Task<WindowsDeviceRecord> windowsInfo();
#endif

  private:
    QString root_ = QStringLiteral("/");
};

}  // namespace services
