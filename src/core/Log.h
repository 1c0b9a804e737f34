#pragma once
// Logging categories, one per area, all under the app's bundle identifier.
// Usage: qCInfo(lcCapture) << "Saved screenshot to" << path;
// Never log a secret.
#include <QLoggingCategory>
#include <QString>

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

// Installs the app's message handler: every line goes to
// $XDG_STATE_HOME/Quorvel/quorvel.log, and to stderr only when stderr is a
// terminal (the developer harness keeps stderr for its result lines).
// Call once from main, after QCoreApplication exists.
void install();
// The log file in use ("" before install()).
QString logFilePath();
} // namespace Log
