#pragma once
// The app's folders under the XDG base directories, each with the
// specification's fallback when the variable is unset or not absolute:
//   config  $XDG_CONFIG_HOME/Quorvel  (~/.config/Quorvel)
//   data    $XDG_DATA_HOME/Quorvel    (~/.local/share/Quorvel)
//   state   $XDG_STATE_HOME/Quorvel   (~/.local/state/Quorvel)
//   cache   $XDG_CACHE_HOME/Quorvel   (~/.cache/Quorvel)
// The variables are read on every call, so tests can point them elsewhere.
// Nothing is created here.
#include <QString>

namespace XdgPaths {

inline constexpr const char *appFolderName = "Quorvel";

QString configHome(); // $XDG_CONFIG_HOME or ~/.config
QString dataHome();   // $XDG_DATA_HOME or ~/.local/share
QString stateHome();  // $XDG_STATE_HOME or ~/.local/state
QString cacheHome();  // $XDG_CACHE_HOME or ~/.cache

QString appConfigDir();
QString appDataDir();
QString appStateDir();
QString appCacheDir();

// A leading "~" (alone or followed by "/") replaced by the home folder.
QString expandTilde(const QString &path);

} // namespace XdgPaths
