#pragma once
// The engine's diagnostic log (off unless enabled, e.g.
// QT_LOGGING_RULES="velmor.engine.debug=true").

#include <QLoggingCategory>

namespace engine {
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
}
