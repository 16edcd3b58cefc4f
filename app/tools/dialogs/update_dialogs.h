#pragma once
// Opening the update dialogs, and the version comparison that decides whether one is due.

#include "models/app_update_entity.h"

#include "kit/navigator.h"

#include <QString>
#include <array>
#include <stdexcept>

// A version text that is not three dotted decimal integers (further parts are ignored).
class VersionError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The mobile update dialog over the current page; a tap outside does not close it, and a back
// request closes it only when the entry lets the viewer put the update off. Returns the dialog's
// route (its finished signal tells when it closed), or nullptr when none was pushed.
kit::Route* showUpdateDialog(const AppUpdateEntity& data);
// The desktop update dialog, with the same closing rules.
kit::Route* showUpdateDialogWindows(const AppUpdateEntity& data);

// The first three parts of a version text; throws VersionError.
std::array<qint64, 3> versionParts(const QString& version);
// a * 10000 + b * 100 + c of the first three parts, in 64-bit arithmetic; throws VersionError.
qint64 toNumber(const QString& version);
// True when remote is newer than local, comparing the three parts in order (so 2.0.0 is newer
// than 1.100.0, and 1.3.0 newer than 1.2.100); throws VersionError for either text.
bool needUpdate(const QString& local, const QString& remote);
