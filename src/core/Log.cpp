#include "Log.h"

// Category names read "<subsystem>.<Category>", e.g. "com.quorvel.Quorvel.Capture",
// so QT_LOGGING_RULES can select one area.
Q_LOGGING_CATEGORY(lcApp, "com.quorvel.Quorvel.App")
Q_LOGGING_CATEGORY(lcCapture, "com.quorvel.Quorvel.Capture")
Q_LOGGING_CATEGORY(lcHotkey, "com.quorvel.Quorvel.Hotkey")
Q_LOGGING_CATEGORY(lcAI, "com.quorvel.Quorvel.AI")
Q_LOGGING_CATEGORY(lcSettings, "com.quorvel.Quorvel.Settings")
Q_LOGGING_CATEGORY(lcTemplate, "com.quorvel.Quorvel.Template")
Q_LOGGING_CATEGORY(lcWatermark, "com.quorvel.Quorvel.Watermark")
