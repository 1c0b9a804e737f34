#pragma once
// Logging categories, one per area, all under the app's bundle identifier.
// Usage: qCInfo(lcCapture) << "Saved screenshot to" << path;
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcHotkey)
Q_DECLARE_LOGGING_CATEGORY(lcAI)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcTemplate)
Q_DECLARE_LOGGING_CATEGORY(lcWatermark)

namespace Log {
// The subsystem every category lives under.
inline constexpr const char *subsystem = "com.quorvel.Quorvel";
}
