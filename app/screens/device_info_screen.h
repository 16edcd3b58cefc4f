#pragma once
// The device-information page ("/device-info"): the running platform's record as key and value
// rows. A diagnostic page that nothing opens: it keeps the toolkit's default look (no design
// scaling, no title, no back button).

#include "services/device_info.h"

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

namespace ui {
class ScrollView;
}

// Rows in the order they are shown; an invalid QVariant is an absent value.
using DeviceData = std::vector<std::pair<QString, QVariant>>;

class DeviceInfoScreenState : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kErrorKey = "Error:";
    static constexpr const char* kErrorText = "Failed to get platform version.";

    explicit DeviceInfoScreenState(QObject* parent = nullptr);

    DeviceData deviceData;

    void initState();
    QCoro::Task<> initPlatformState();

    static DeviceData _readWindowsDeviceInfo(const services::WindowsDeviceRecord& r);
    static DeviceData _readMacOsDeviceInfo(const services::MacOsDeviceRecord& r);
    static DeviceData _readLinuxDeviceInfo(const services::LinuxDeviceRecord& r);
    static DeviceData _readIosDeviceInfo(const services::IosDeviceRecord& r);
    static DeviceData _readAndroidBuildData(const services::AndroidDeviceRecord& r);

    // The value's text form: "null" for an absent value, lists as "[a, b]".
    static QString valueText(const QVariant& value);
    // The lines a value shows laid out at width in font: at most 10, the last ending in an
    // ellipsis when text remains.
    static QStringList shownLines(const QString& text, const QFont& font, int width);

  signals:
    void changed();
};

class DeviceInfoScreen : public QWidget {
    Q_OBJECT
  public:
    explicit DeviceInfoScreen(QWidget* parent = nullptr);
    ~DeviceInfoScreen() override;

    DeviceInfoScreenState* state() const { return state_; }
    // The row views as built (tests).
    QList<QWidget*> rows() const;

  private:
    void build();

    DeviceInfoScreenState* state_;
    ui::ScrollView* list_ = nullptr;
    std::vector<QWidget*> rows_;
};
