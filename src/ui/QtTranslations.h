#pragma once
// Qt's own dialogs and standard texts (file dialogs, message box buttons,
// context menus of their text fields) in Simplified Chinese like the rest of
// the UI, from the catalogues the system ships with Qt.
//
// The catalogue is installed only while one of Qt's dialogs is open: our own
// widgets carry their Chinese texts themselves, and a process-wide catalogue
// would also rename the keys in the shortcut texts Qt draws in menus, which
// must read Ctrl, Alt, Shift and Super.
#include <memory>

class QTranslator;

// Whether the system has Qt's Chinese catalogue (loaded once, then kept).
bool qtTranslationsAvailable();

class QtTranslationScope {
public:
    QtTranslationScope();
    ~QtTranslationScope();
    QtTranslationScope(const QtTranslationScope &) = delete;
    QtTranslationScope &operator=(const QtTranslationScope &) = delete;

private:
    QTranslator *m_installed = nullptr;
};
