#include <QDir>
#include <gtest/gtest.h>

#include "platform/XdgPaths.h"

namespace {
// Sets or unsets one variable for the length of a scope.
class EnvGuard {
public:
    EnvGuard(const char *name, const char *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
} // namespace

TEST(XdgPaths, VariablesAndFallbacks)
{
    const QString home = QDir::homePath();
    struct Case {
        const char *variable;
        const char *value;
        QString (*dir)();
        QString expected;
    } cases[] = {
        {"XDG_CONFIG_HOME", "/x/config", XdgPaths::appConfigDir, QStringLiteral("/x/config/Quorvel")},
        {"XDG_CONFIG_HOME", nullptr, XdgPaths::appConfigDir, home + QStringLiteral("/.config/Quorvel")},
        {"XDG_CONFIG_HOME", "", XdgPaths::appConfigDir, home + QStringLiteral("/.config/Quorvel")},
        {"XDG_CONFIG_HOME", "relative/dir", XdgPaths::appConfigDir, home + QStringLiteral("/.config/Quorvel")},
        {"XDG_DATA_HOME", "/x/data/", XdgPaths::appDataDir, QStringLiteral("/x/data/Quorvel")},
        {"XDG_DATA_HOME", nullptr, XdgPaths::appDataDir, home + QStringLiteral("/.local/share/Quorvel")},
        {"XDG_STATE_HOME", "/x/state", XdgPaths::appStateDir, QStringLiteral("/x/state/Quorvel")},
        {"XDG_STATE_HOME", nullptr, XdgPaths::appStateDir, home + QStringLiteral("/.local/state/Quorvel")},
        {"XDG_CACHE_HOME", nullptr, XdgPaths::appCacheDir, home + QStringLiteral("/.cache/Quorvel")},
    };
    for (const Case &c : cases) {
        EnvGuard guard(c.variable, c.value);
        EXPECT_EQ(c.dir(), c.expected) << c.variable << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST(XdgPaths, TildeExpansion)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(XdgPaths::expandTilde(QStringLiteral("~/Pictures/Quorvel")), home + QStringLiteral("/Pictures/Quorvel"));
    EXPECT_EQ(XdgPaths::expandTilde(QStringLiteral("~")), home);
    EXPECT_EQ(XdgPaths::expandTilde(QStringLiteral("~other/x")), QStringLiteral("~other/x"));
    EXPECT_EQ(XdgPaths::expandTilde(QStringLiteral("/abs/~/x")), QStringLiteral("/abs/~/x"));
}
