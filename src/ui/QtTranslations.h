#pragma once
// Qt's own dialogs and standard texts (file dialogs, message box buttons,
// context menus of text fields) in Simplified Chinese like the rest of the
// UI, from the catalogues the system ships with Qt.
class QCoreApplication;

// Installs the Chinese catalogue of Qt's own texts; false when the system
// has none (the dialogs then stay in English).
bool installQtTranslations(QCoreApplication &app);
