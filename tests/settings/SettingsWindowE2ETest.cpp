// The built binary on the test desktop: the settings window keeps its place
// and size across a relaunch, and QUORVEL_SETTINGS_SIZE fixes the size for one
// run without touching what is saved.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

namespace {

QString run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One app process over folders (and a HOME) of its own, kept across runs.
struct Desk
{
    QTemporaryDir dir;
    Desk()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (defaults.open(QIODevice::WriteOnly))
            defaults.write(R"({"quorvel.quickstart.seen": true})"); // no quick-start window
    }
    QProcessEnvironment environment(const QMap<QString, QString> &extra) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("QUORVEL_OPEN_SETTINGS"), QStringLiteral("1"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }
    QString savedFrame() const
    {
        QFile f(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("SettingsWindow")).toString();
    }
};

struct AppRun
{
    QProcess process;
    AppRun(const Desk &desk, const QMap<QString, QString> &extra = {})
    {
        process.setProcessEnvironment(desk.environment(extra));
        process.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), {});
    }
    ~AppRun()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    // The settings window: the app's one visible window wider than the minimum.
    QString window() const
    {
        QString found;
        testsupport::waitUntil([&] {
            const QStringList ids = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(process.processId()), QStringLiteral("--name"), QStringLiteral(".")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &id : ids)
                if (geometry(id).width() >= 780)
                    found = id;
            return !found.isEmpty();
        }, 30000);
        return found;
    }
    static QRect geometry(const QString &id)
    {
        // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH"
        const QString text = run({QStringLiteral("getwindowgeometry"), id});
        const QString position = text.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
        const QString size = text.section(QStringLiteral("Geometry: "), 1).trimmed();
        return QRect(position.section(QLatin1Char(','), 0, 0).toInt(), position.section(QLatin1Char(','), 1).toInt(),
                     size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1).toInt());
    }
};

TEST(SettingsWindowE2E, GeometrySurvivesARelaunchAndTheSizeVariableLeavesItAlone)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    Desk desk;
    QRect moved;
    {
        AppRun first(desk);
        const QString id = first.window();
        ASSERT_FALSE(id.isEmpty()) << "the settings window did not open";
        EXPECT_EQ(AppRun::geometry(id).size(), QSize(920, 640));
        run({QStringLiteral("windowsize"), id, QStringLiteral("1010"), QStringLiteral("700")});
        run({QStringLiteral("windowmove"), id, QStringLiteral("140"), QStringLiteral("110")});
        ASSERT_TRUE(testsupport::waitUntil([&] { return AppRun::geometry(id).size() == QSize(1010, 700); }, 10000));
        // Saved once the window has settled.
        QString saved;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            moved = AppRun::geometry(id);
            const QString now = desk.savedFrame();
            const bool stable = !now.isEmpty() && now == saved;
            saved = now;
            QThread::msleep(400);
            return stable && desk.savedFrame() == now;
        }, 15000));
    }
    {
        AppRun second(desk);
        const QString id = second.window();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(testsupport::waitUntil([&] { return AppRun::geometry(id) == moved; }, 10000))
            << "restored " << AppRun::geometry(id).x() << "," << AppRun::geometry(id).y() << " "
            << AppRun::geometry(id).width() << "x" << AppRun::geometry(id).height();
    }
    const QString saved = desk.savedFrame();
    {
        AppRun sized(desk, {{QStringLiteral("QUORVEL_SETTINGS_SIZE"), QStringLiteral("1200x800")}});
        const QString id = sized.window();
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(testsupport::waitUntil([&] { return AppRun::geometry(id).size() == QSize(1200, 800); }, 10000));
        run({QStringLiteral("windowmove"), id, QStringLiteral("30"), QStringLiteral("40")});
        QThread::msleep(800);
    }
    EXPECT_EQ(desk.savedFrame(), saved) << "a size fixed for one run is neither restored nor saved";
}

} // namespace
