#include "LaunchRoute.h"

namespace launchroute {

Route parseRoute(const std::optional<QString> &text)
{
    if (!text)
        return {};
    if (*text == QLatin1String("permission"))
        return {Route::Kind::permission, {}};
    if (*text == QLatin1String("quickstart"))
        return {Route::Kind::quickstart, {}};
    if (*text == QLatin1String("settings"))
        return {Route::Kind::settings, {}};
    if (text->startsWith(QLatin1String("settings:")))
        return {Route::Kind::settings, text->mid(9)};
    return {};
}

} // namespace launchroute
