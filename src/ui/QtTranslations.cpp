#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QTranslator *catalogue()
{
    // The interface is Chinese whatever the session's locale, so the Chinese
    // catalogue is loaded, not the locale's. "qt_zh_CN" pulls in qtbase's.
    static QTranslator *loaded = [] {
        auto *t = new QTranslator(QCoreApplication::instance());
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (t->load(QStringLiteral("qt_zh_CN"), folder) || t->load(QStringLiteral("qtbase_zh_CN"), folder))
            return t;
        qWarning("Qt's Chinese translations not found in %s", qUtf8Printable(folder));
        delete t;
        return static_cast<QTranslator *>(nullptr);
    }();
    return loaded;
}

int &depth()
{
    static int n = 0;
    return n;
}

} // namespace

bool qtTranslationsAvailable() { return catalogue() != nullptr; }

QtTranslationScope::QtTranslationScope()
{
    // Nested dialogs share one installation.
    if (depth()++ == 0 && catalogue() && QCoreApplication::installTranslator(catalogue()))
        m_installed = catalogue();
}

QtTranslationScope::~QtTranslationScope()
{
    --depth();
    if (m_installed)
        QCoreApplication::removeTranslator(m_installed);
}
