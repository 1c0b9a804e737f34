// End to end with the built app on the test desktop: the tray menu's
// "全屏截图" writes "Quorvel yyyy-MM-dd HH.mm.ss.png" with the screen's pixels
// into the save folder, records it in the history and shows the saved toast.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

class Stripes : public QWidget {
public:
    Stripes()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    static QRgb colour(int i) { return QColor::fromHsv(i * 45, 255, 230).rgb(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int i = 0; i < 8; ++i)
            p.fillRect(i * width() / 8, 0, width() / 8 + 1, height(), QColor(colour(i)));
    }
};

TEST(FullScreenFromTray, MenuRowSavesTheScreenRecordsHistoryAndShowsTheToast)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        env.insert(QLatin1String(name), path);
    }
    // The default save folder is ~/Pictures/Quorvel: a home of its own.
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    const QString saveFolder = home + QStringLiteral("/Pictures/Quorvel");
    // Not a first start: the quick-start window would open over the menu 0.4 s after launch.
    QDir().mkpath(dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
    QFile defaults(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write(R"({"quorvel.quickstart.seen": true})");
    defaults.close();
    auto log = [&] {
        QFile f(dir.filePath(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    // Known pixels, away from the tray and its menu at the top right.
    Stripes stripes;
    stripes.setGeometry(100, 600, 640, 200);
    stripes.show();

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), {});
    auto stop = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
        app.waitForFinished(2000);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains(QStringLiteral("Tray icon shown")); }, 20000))
        << log().toStdString();

    // The tray icon: a small window of ours along the top edge.
    const QString pid = QString::number(app.processId());
    QString icon;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--pid"), pid,
                                             QStringLiteral("--classname"), QStringLiteral("quorvel")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &w : windows) {
            const QString geometry = xdotool({QStringLiteral("getwindowgeometry"), w});
            const QString position = geometry.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
            const int width = geometry.section(QStringLiteral("Geometry: "), 1).trimmed().section(QLatin1Char('x'), 0, 0).toInt();
            if (position.section(QLatin1Char(','), 1).toInt() < 40 && width > 1 && width < 64) {
                icon = w;
                return true;
            }
        }
        return false;
    }, 15000));
    bool menuOpened = false;
    for (int attempt = 0; attempt < 10 && !menuOpened; ++attempt) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("5"), QStringLiteral("5"),
                 QStringLiteral("click"), QStringLiteral("3")});
        menuOpened = testsupport::waitUntil([&] { return log().contains(QStringLiteral("Tray menu opened")); }, 1000);
    }
    ASSERT_TRUE(menuOpened) << log().toStdString();
    // Area, window, full screen: the third row.
    QThread::msleep(200); // let the menu take the keyboard before keys arrive
    xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
             QStringLiteral("Return")});

    QString file;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList files = QDir(saveFolder).entryList(QDir::Files);
        if (files.size() != 1)
            return false;
        file = files.first();
        return true;
    }, 20000)) << log().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quorvel \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.png$"))
                    .match(file)
                    .hasMatch())
        << file.toStdString();
    const QString path = QDir(saveFolder).filePath(file);
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains(QStringLiteral("Saved screenshot to ") + path); }))
        << log().toStdString();
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(saved.pixel(100 + i * 80 + 40, 700), Stripes::colour(i)) << i;

    // The toast names the folder.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--pid"), pid, QStringLiteral("--name"),
                         QStringLiteral("^已保存到 Quorvel$")})
                    .isEmpty();
    }, 5000));

    // The history entry (kind plain) is on disk.
    QFile history(dir.filePath(QStringLiteral("xdg_data_home/Quorvel/history.json")));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        if (!history.open(QIODevice::ReadOnly))
            return false;
        const QJsonArray entries = QJsonDocument::fromJson(history.readAll()).array();
        history.close();
        return !entries.isEmpty() && entries.first().toObject().value(QStringLiteral("filePath")).toString() == path
            && entries.first().toObject().value(QStringLiteral("kind")).toString() == QStringLiteral("plain");
    }, 10000));
}

} // namespace
