#include "XdgPaths.h"

#include <QDir>

namespace XdgPaths {
namespace {
QString baseDir(const char *variable, const char *fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The base directory specification says relative values are invalid and
    // must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
}
QString appDir(const QString &base) { return base + QLatin1Char('/') + QLatin1String(appFolderName); }
} // namespace

QString configHome() { return baseDir("XDG_CONFIG_HOME", ".config"); }
QString dataHome() { return baseDir("XDG_DATA_HOME", ".local/share"); }
QString stateHome() { return baseDir("XDG_STATE_HOME", ".local/state"); }
QString cacheHome() { return baseDir("XDG_CACHE_HOME", ".cache"); }

QString appConfigDir() { return appDir(configHome()); }
QString appDataDir() { return appDir(dataHome()); }
QString appStateDir() { return appDir(stateHome()); }
QString appCacheDir() { return appDir(cacheHome()); }

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace XdgPaths
