/*
 * Opens the mobile and desktop update dialogs through one helper, so both get the same closing
 * rules, and compares dotted version texts. toNumber and needUpdate both read their input through
 * versionParts, so a malformed text throws VersionError from either.
 */
#include "tools/dialogs/update_dialogs.h"

#include "views/update_dialog_view.h"
#include "views/update_dialog_view_windows.h"
#include "views/view_style.h"

#include "kit/navigator.h"

#include <QStringList>

namespace {

// Lets a back request through only when the dialog allows putting the update off.
QCoro::Task<bool> backAllowed(bool allowed) {
    co_return allowed;
}

kit::Route* showUpdate(UpdateDialogBase* dialog, const QString& name) {
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    options.dismissible = false;
    options.name = name;
    kit::Route* route = kit::Navigator::instance().showDialog(dialog, options);
    // Read once and captured by value, so the back guard never touches the dialog; a later change
    // of canPostpone() has no effect on it.
    const bool allowed = dialog->canPostpone();
    if (route) route->setBackGuard([allowed] { return backAllowed(allowed); });
    return route;
}

qint64 parsePart(const QString& part, const QString& version) {
    // A decimal integer: an optional sign and digits, nothing else.
    int first = 0;
    bool ok = !part.isEmpty();
    if (ok && (part[0] == QLatin1Char('-') || part[0] == QLatin1Char('+'))) {
        first = 1;
        ok = part.size() > 1;
    }
    for (int i = first; ok && i < part.size(); ++i) {
        ok = part[i] >= QLatin1Char('0') && part[i] <= QLatin1Char('9');
    }
    // The form is already checked, so toLongLong can fail only on range: 9223372036854775808
    // clears ok and throws like any other bad part.
    const qint64 value = ok ? part.toLongLong(&ok) : 0;
    if (!ok) {
        throw VersionError("not a version: \"" + version.toStdString() + "\"");
    }
    return value;
}

}  // namespace

kit::Route* showUpdateDialog(const AppUpdateEntity& data) {
    return showUpdate(new UpdateDialogView(data), QStringLiteral("showUpdateDialog"));
}

kit::Route* showUpdateDialogWindows(const AppUpdateEntity& data) {
    return showUpdate(new UpdateDialogViewWindows(data), QStringLiteral("showUpdateDialogWindows"));
}

std::array<qint64, 3> versionParts(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    // split keeps empty parts, so "1..3" passes this count and is refused by parsePart for its
    // empty middle part. "1.2.3.beta" is accepted, as the fourth part is never read.
    if (parts.size() < 3) {
        throw VersionError("not a version: \"" + version.toStdString() + "\"");
    }
    return {parsePart(parts[0], version), parsePart(parts[1], version),
            parsePart(parts[2], version)};
}

// A part of 100 or more runs into the next one: 1.2.100 and 1.3.0 both give 10300. Ordering
// versions is therefore left to needUpdate.
qint64 toNumber(const QString& version) {
    const auto [a, b, c] = versionParts(version);
    // Wraps as 64-bit arithmetic does, never overflows undefined.
    const quint64 value = quint64(a) * 10000u + quint64(b) * 100u + quint64(c);
    return qint64(value);
}

bool needUpdate(const QString& local, const QString& remote) {
    // Arrays compare part by part and the first difference decides; equal versions give false.
    return versionParts(local) < versionParts(remote);
}
