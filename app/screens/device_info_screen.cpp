/*
 * Reads the record of the machine it runs on and shows it as a scrolling list of focusable key and
 * value rows. The screen connects to its state's changed signal and then calls initState, which
 * spawns a coroutine that awaits the platform's record, turns it into key and QVariant pairs,
 * stores them in deviceData and emits changed. That signal makes the screen build one row per
 * pair, with valueText turning each variant into text. A platform failure takes the same path with
 * a single error pair. shownLines does the wrapping for both the measured height and the painting
 * of a value, so the two agree.
 */
#include "screens/device_info_screen.h"

#include "kit/guard.h"
#include "kit/task.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/scroll/scroll_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// An empty optional becomes an invalid QVariant, which valueText later prints as "null"; the key
// keeps its row instead of vanishing.
QVariant opt(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant opt(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant opt(const std::optional<std::string>& v) {
    return v ? QVariant(QString::fromStdString(*v)) : QVariant();
}
QVariant variantList(const QStringList& l) {
    return QVariant(l);
}

// Cap per value: shownLines collects nine ordinary lines and lets the tenth take whatever is left,
// elided.
constexpr int kMaxValueLines = 10;

// A value as plain text, wrapped at its width and cut after its last allowed line as laid out,
// so one long value cannot make its row grow without bound.
class ValueText : public QWidget {
  public:
    // Mouse events pass through to the row beneath, and focus stays with the row too. The size
    // policy must announce height-for-width, or the layout would not give a wrapped value the
    // height its width calls for.
    ValueText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Counts the same lines paintEvent will draw. At least one line is reported, since shownLines
    // returns nothing for a width of zero or less and the row would otherwise lose its text
    // height.
    int heightForWidth(int width) const override {
        const qsizetype n = DeviceInfoScreenState::shownLines(text_, font(), width).size();
        return int(std::max<qsizetype>(1, n)) * fontMetrics().lineSpacing();
    }
    // Prefers forty "x" widths; the height is that of the text wrapped at the widget's current
    // width.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40, heightForWidth(width())};
    }
    // A minimum width of zero lets the layout squeeze a long value, which then wraps, instead of
    // forcing the row wider than the list.
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

  protected:
    // Wraps again at the current width on each paint, so a resize needs no cached lines. Each line
    // advances by lineSpacing, the unit heightForWidth multiplies by.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics m = fontMetrics();
        int y = 0;
        for (const QString& line : DeviceInfoScreenState::shownLines(text_, font(), width())) {
            p.drawText(QRect(0, y, width(), m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                       line);
            y += m.lineSpacing();
        }
    }

  private:
    QString text_;
};

// One row: the key in bold beside its value, yellow while focused, a black line under it.
class DeviceRow : public ui::FocusableWidget {
  public:
    DeviceRow(const QString& key, const QString& value, QWidget* parent)
        : ui::FocusableWidget(new ui::FocusNode(key), parent) {
        // Parenting the node to the row ties its lifetime to the row's.
        focusNode()->setParent(this);
        // Rows can be focused so the list can be walked, but activating one does nothing.
        focusNode()->onActivate = [] {};
        auto* layout = new QHBoxLayout(this);
        // The bottom margin is one pixel larger than the top one, which leaves room for the line
        // paintEvent draws on the last pixel row.
        layout->setContentsMargins(8, 6, 8, 7);
        auto* k = new QLabel(key, this);
        k->setTextFormat(Qt::PlainText);
        QFont bold = k->font();
        bold.setWeight(QFont::Bold);
        k->setFont(bold);
        auto* v = new ValueText(value, this);
        // The key keeps its own width at the top, while the value takes the remaining width
        // through its stretch of 1.
        layout->addWidget(k, 0, Qt::AlignTop);
        layout->addWidget(v, 1);
    }

  protected:
    // The background is filled first, as it covers the whole rect and would otherwise paint over
    // the bottom line.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), isFocused() ? QColor(Qt::yellow) : palette().color(QPalette::Window));
        p.fillRect(QRect(0, height() - 1, width(), 1), Qt::black);
    }
};

}  // namespace

DeviceInfoScreenState::DeviceInfoScreenState(QObject* parent) : QObject(parent) {}

// Starts the read without waiting for it; the result arrives through changed, so listeners must be
// connected before this call.
void DeviceInfoScreenState::initState() {
    kit::spawn(initPlatformState(), QStringLiteral("initPlatformState"));
}

// A guarded await that comes back empty ends the coroutine before deviceData is touched or changed
// is emitted. Only PlatformError becomes an error row; other exceptions leave through the task.
QCoro::Task<> DeviceInfoScreenState::initPlatformState() {
    DeviceData data;
    try {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS) || defined(Q_OS_MACOS)
        // No record reader of these platforms in this build.
#elif defined(Q_OS_LINUX)
        const auto info =
            co_await kit::guarded(this, services::DeviceInfoService::instance().linuxInfo());
        if (!info) co_return;
        data = _readLinuxDeviceInfo(*info);
#elif defined(Q_OS_WIN)
        const auto info =
            co_await kit::guarded(this, services::DeviceInfoService::instance().windowsInfo());
        if (!info) co_return;
        data = _readWindowsDeviceInfo(*info);
#endif
    } catch (const services::PlatformError&) {
        // Only a state that still lives hears the failure.
        data = {{QString::fromLatin1(kErrorKey), QString::fromLatin1(kErrorText)}};
    }
    // Stored before the signal, because the screen's handler reads deviceData as soon as changed
    // is emitted.
    deviceData = std::move(data);
    emit changed();
    // Keeps this function a coroutine on platforms where the branches above leave no co_await in
    // it.
    co_return;
}

// Lays out each newline-separated paragraph on its own and returns the visible lines, ten at most.
// For example, "a", an empty paragraph and "b" give three lines, the middle one blank.
QStringList DeviceInfoScreenState::shownLines(const QString& text, const QFont& font, int width) {
    QStringList out;
    if (width <= 0) return out;
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& paragraph = paragraphs[pi];
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks at words where possible and inside a word otherwise, so a long unbroken value
        // such as a fingerprint still stays within the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textLength is read and before the next createLine,
            // since it decides where this line ends.
            line.setLineWidth(width);
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            if (out.size() == kMaxValueLines - 1) {
                // The last allowed line: whatever remains, cut with an ellipsis when it does not
                // all fit, or when further paragraphs follow.
                const QString rest = paragraph.mid(line.textStart());
                // elidedText sees only this paragraph. Without this flag a short tenth paragraph
                // out of twelve would look like the end of the value.
                const bool more = pi + 1 < paragraphs.size();
                QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                // Elides again with the mark already appended, so that the mark is counted in the
                // width and text is cut to make room for it.
                if (more && !shown.endsWith(QChar(0x2026)))
                    shown = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
                // Guarantees the mark when text was dropped, even if elidedText returned something
                // without it at this width.
                if (more && !shown.endsWith(QChar(0x2026))) shown += QChar(0x2026);
                out << shown;
                layout.endLayout();
                return out;
            }
            out << part;
        }
        layout.endLayout();
        // A blank paragraph takes one line; the lineCount test avoids adding a second when the
        // layout already produced an empty one.
        if (paragraph.isEmpty() && layout.lineCount() == 0) out << QString();
    }
    return out;
}

// Lists are handled before the final toString, which does not join several elements. A string list
// of "a" and "b" gives "[a, b]", an empty one "[]", and a variant list is formatted element by
// element through recursion.
QString DeviceInfoScreenState::valueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    if (value.typeId() == QMetaType::QStringList) {
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) +
               QLatin1Char(']');
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : value.toList()) parts << valueText(v);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 1080.0
    // as 1080.
    if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// Absent optional fields stay in the result as null values. Memory is converted from kilobytes by
// integer division, so 16777216 becomes 16384 and any remainder is dropped.
DeviceData DeviceInfoScreenState::_readWindowsDeviceInfo(const services::WindowsDeviceRecord& r) {
    auto text = [](const std::string& s) { return QVariant(QString::fromStdString(s)); };
    QVariant productName = opt(r.productName);
    // Windows 11 begins at build 22000 but still stores a Windows 10 product name. With build
    // 22631 "Windows 10 Pro" becomes "Windows 11 Pro"; with 19045 it is left as read.
    if (r.productName && r.buildNumber >= 22000)
        productName = QString::fromStdString(*r.productName)
                          .replace(QStringLiteral("10"), QStringLiteral("11"));
    QVariant installDate;
    // The stored value counts whole seconds, so the milliseconds print as 000: in UTC, 0 gives
    // "1970-01-01 00:00:00.000".
    if (r.installDate)
        installDate = QDateTime::fromSecsSinceEpoch(*r.installDate)
                          .toLocalTime()
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The product id bytes encode the product key: shown only as present.
    const QVariant digitalProductId =
        r.digitalProductId ? QVariant(QStringLiteral("[hidden]")) : QVariant();
    return {
        {"numberOfCores", r.numberOfCores},
        {"computerName", text(r.computerName)},
        {"systemMemoryInMegabytes", qint64(r.systemMemoryInKilobytes / 1024)},
        {"userName", text(r.userName)},
        {"majorVersion", qint64(r.majorVersion)},
        {"minorVersion", qint64(r.minorVersion)},
        {"buildNumber", qint64(r.buildNumber)},
        {"platformId", qint64(r.platformId)},
        {"csdVersion", text(r.csdVersion)},
        {"servicePackMajor", int(r.servicePackMajor)},
        {"servicePackMinor", int(r.servicePackMinor)},
        {"suitMask", int(r.suitMask)},
        {"productType", int(r.productType)},
        {"reserved", int(r.reserved)},
        {"buildLab", opt(r.buildLab)},
        {"buildLabEx", opt(r.buildLabEx)},
        {"digitalProductId", digitalProductId},
        {"displayVersion", opt(r.displayVersion)},
        {"editionId", opt(r.editionId)},
        {"installDate", installDate},
        {"productId", opt(r.productId)},
        {"productName", productName},
        {"registeredOwner", opt(r.registeredOwner)},
        {"releaseId", opt(r.releaseId)},
        {"deviceId", text(r.deviceId)},
    };
}

// The opt overload is picked by each field's type, so a field of a new type needs its own
// overload.
DeviceData DeviceInfoScreenState::_readMacOsDeviceInfo(const services::MacOsDeviceRecord& r) {
    return {
        {"computerName", opt(r.computerName)},
        {"hostName", opt(r.hostName)},
        {"arch", opt(r.arch)},
        {"model", opt(r.model)},
        {"kernelVersion", opt(r.kernelVersion)},
        {"osRelease", opt(r.osRelease)},
        {"activeCPUs", opt(r.activeCPUs)},
        {"memorySize", opt(r.memorySize)},
        {"cpuFrequency", opt(r.cpuFrequency)},
        {"systemGUID", opt(r.systemGUID)},
    };
}

// An absent idLike prints as "null", while one that is present but empty prints as "[]".
DeviceData DeviceInfoScreenState::_readLinuxDeviceInfo(const services::LinuxDeviceRecord& r) {
    return {
        {"name", opt(r.name)},
        {"version", opt(r.version)},
        {"id", opt(r.id)},
        {"idLike", r.idLike ? variantList(*r.idLike) : QVariant()},
        {"versionCodename", opt(r.versionCodename)},
        {"versionId", opt(r.versionId)},
        {"prettyName", opt(r.prettyName)},
        {"buildId", opt(r.buildId)},
        {"variant", opt(r.variant)},
        {"variantId", opt(r.variantId)},
        {"machineId", opt(r.machineId)},
    };
}

// The colon at the end of the utsname keys is part of the key and appears in the row.
DeviceData DeviceInfoScreenState::_readIosDeviceInfo(const services::IosDeviceRecord& r) {
    return {
        {"name", opt(r.name)},
        {"systemName", opt(r.systemName)},
        {"systemVersion", opt(r.systemVersion)},
        {"model", opt(r.model)},
        {"localizedModel", opt(r.localizedModel)},
        {"identifierForVendor", opt(r.identifierForVendor)},
        {"isPhysicalDevice", r.isPhysicalDevice},
        {"utsname.sysname:", opt(r.sysname)},
        {"utsname.nodename:", opt(r.nodename)},
        {"utsname.release:", opt(r.release)},
        {"utsname.version:", opt(r.version)},
        {"utsname.machine:", opt(r.machine)},
    };
}

// The diagonal is rounded to one decimal by scaling: 6.06 becomes 60.6, then 61, then 6.1. Width
// and height in inches are pixels over the dpi of their own axis, so 2160 pixels at 432 dpi give
// 5.
DeviceData DeviceInfoScreenState::_readAndroidBuildData(const services::AndroidDeviceRecord& r) {
    const auto& d = r.displayMetrics;
    return {
        {"version.securityPatch", opt(r.version.securityPatch)},
        {"version.sdkInt", r.version.sdkInt},
        {"version.release", opt(r.version.release)},
        {"version.previewSdkInt", opt(r.version.previewSdkInt)},
        {"version.incremental", opt(r.version.incremental)},
        {"version.codename", opt(r.version.codename)},
        {"version.baseOS", opt(r.version.baseOS)},
        {"board", opt(r.board)},
        {"bootloader", opt(r.bootloader)},
        {"brand", opt(r.brand)},
        {"device", opt(r.device)},
        {"display", opt(r.display)},
        {"fingerprint", opt(r.fingerprint)},
        {"hardware", opt(r.hardware)},
        {"host", opt(r.host)},
        {"id", opt(r.id)},
        {"manufacturer", opt(r.manufacturer)},
        {"model", opt(r.model)},
        {"product", opt(r.product)},
        {"supported32BitAbis", variantList(r.supported32BitAbis)},
        {"supported64BitAbis", variantList(r.supported64BitAbis)},
        {"supportedAbis", variantList(r.supportedAbis)},
        {"tags", opt(r.tags)},
        {"type", opt(r.type)},
        {"isPhysicalDevice", r.isPhysicalDevice},
        {"systemFeatures", variantList(r.systemFeatures)},
        {"displaySizeInches", std::round(d.sizeInches * 10) / 10},
        {"displayWidthPixels", d.widthPx},
        {"displayWidthInches", d.widthPx / d.xDpi},
        {"displayHeightPixels", d.heightPx},
        {"displayHeightInches", d.heightPx / d.yDpi},
        {"displayXDpi", d.xDpi},
        {"displayYDpi", d.yDpi},
    };
}

DeviceInfoScreen::DeviceInfoScreen(QWidget* parent)
    : QWidget(parent), state_(new DeviceInfoScreenState(this)) {
    // The page itself takes no focus; its rows do.
    setFocusPolicy(Qt::NoFocus);
    // Its own frame with the toolkit's default look: the default palette, the default font.
    setPalette(style()->standardPalette());
    // Without this the page would not paint its palette's window colour, and whatever lies behind
    // could show through.
    setAutoFillBackground(true);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The arrows take the standard directional move through the rows; Tab their tree order.
    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    outer->addWidget(list_);
    // Connected before initState, because the read may finish, and emit, within that call.
    connect(state_, &DeviceInfoScreenState::changed, this, [this] { build(); });
    state_->initState();
}

DeviceInfoScreen::~DeviceInfoScreen() = default;

// Returns a copy in build order, empty until the first data has arrived; changing it leaves the
// page's own list alone.
QList<QWidget*> DeviceInfoScreen::rows() const {
    return QList<QWidget*>(rows_.begin(), rows_.end());
}

void DeviceInfoScreen::build() {
    // The data is read once per page.
    if (!rows_.empty()) return;
    for (const auto& [key, value] : state_->deviceData) {
        // The row belongs to the scroll view's content widget, so rows_ only refers to it and must
        // not delete it.
        auto* row =
            new DeviceRow(key, DeviceInfoScreenState::valueText(value), list_->contentWidget());
        list_->addWidget(row);
        rows_.push_back(row);
    }
}
