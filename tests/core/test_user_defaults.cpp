#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "core/UserDefaults.h"

TEST(UserDefaults, ValuesSurviveAReopenAsReadableJson)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/defaults.json");
    {
        UserDefaults d(path);
        EXPECT_FALSE(d.boolValue(UserDefaults::quickstartSeenKey));
        d.setBool(UserDefaults::quickstartSeenKey, true);
        d.setValue(QStringLiteral("doc"), QJsonObject{{QStringLiteral("a"), 1}});
        d.setBool(QStringLiteral("gone"), true);
        d.remove(QStringLiteral("gone"));
    }
    UserDefaults again(path);
    EXPECT_TRUE(again.boolValue(UserDefaults::quickstartSeenKey));
    EXPECT_EQ(again.value(QStringLiteral("doc")).toObject().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_FALSE(again.contains(QStringLiteral("gone")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\n    \"quorvel.quickstart.seen\": true")); // indented, one key a line
}

TEST(UserDefaults, DamagedFileIsMovedAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/defaults.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"app.settings.v1\": {\"general\"");
    }
    UserDefaults d(path);
    EXPECT_FALSE(d.contains(UserDefaults::settingsKey));
    d.setBool(UserDefaults::permissionAutoResumeKey, true);
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("defaults.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.path() + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"app.settings.v1\": {\"general\""));
}

TEST(UserDefaults, StandardStoreLivesInTheConfigFolder)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    EXPECT_EQ(UserDefaults::standard().filePath(), dir.path() + QStringLiteral("/xdg_config_home/Quorvel/defaults.json"));
}
