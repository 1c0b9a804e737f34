#pragma once
// Which first-run window, if any, opens shortly after start. The route text
// is the developer switch QUORVEL_FORCE_ONBOARDING (compared exactly).
#include <QString>
#include <optional>

namespace launchroute {

struct Route {
    enum class Kind { firstRunCheck, permission, quickstart, settings };
    Kind kind = Kind::firstRunCheck;
    // settings: the section name after "settings:" (empty for plain "settings").
    QString sectionName;
    bool operator==(const Route &) const = default;
};

Route parseRoute(const std::optional<QString> &text);

} // namespace launchroute
