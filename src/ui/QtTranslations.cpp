#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

bool installQtTranslations(QCoreApplication &app)
{
    // The interface is Chinese whatever the session's locale, so the Chinese
    // catalogue is loaded, not the locale's. "qt_zh_CN" pulls in qtbase's.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_zh_CN"), folder) &&
        !translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        qWarning("Qt's Chinese translations not found in %s", qUtf8Printable(folder));
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
