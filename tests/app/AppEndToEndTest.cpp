// The built quorvel binary on the test desktop (Xvfb, openbox, trayer): start-up,
// tray item and menu, and a global hot key dispatched to the capture flow.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The `quorvel` command, as users start it.
QString binary()
{
    return QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel");
}

// The app it starts.
QString appBinary()
{
    return QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel-app");
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    const QByteArray err = p.readAllStandardError();
    if (!err.isEmpty())
        qWarning().noquote() << program << args.join(QLatin1Char(' ')) << ":" << err;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The test desktop's X server: the peer of a socket connected to it.
pid_t xServerPid()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray number = display.mid(display.indexOf(':') + 1).split('.').first();
    const QByteArray path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? peer.pid : 0;
}

// How many of the X server's mappings are of memory files named `name`.
int serverMappingsOf(pid_t server, const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(server));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("/memfd:" + name + " "));
}

// One app process with folders of its own.
struct App
{
    QTemporaryDir dir;
    QProcess process;

    explicit App(const QMap<QString, QString> &extraEnv = {}, const QStringList &unset = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        for (const QString &name : unset)
            env.remove(name);
        process.setProcessEnvironment(env);
        // Not a first start: no quick-start window over the tray menu.
        QDir().mkpath(path(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(path(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (defaults.open(QIODevice::WriteOnly))
            defaults.write(R"({"quorvel.quickstart.seen": true})");
    }
    ~App()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
    void start(const QStringList &args = {}) { process.start(binary(), args); }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString log() const
    {
        QFile f(path(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool waitForLog(const QString &text, int timeoutMs = 20000) const
    {
        return testsupport::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
};

} // namespace

TEST(AppEndToEnd, LaunchTestSwitchEndsAfterBootstrap)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // As in a user's session: no OMP_THREAD_LIMIT (the app sets it for itself).
    App app({{QStringLiteral("QUORVEL_LAUNCH_TEST"), QString()}}, {QStringLiteral("OMP_THREAD_LIMIT")});
    app.start();
    ASSERT_TRUE(app.process.waitForFinished(30000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
    EXPECT_EQ(app.process.readAllStandardError(), QByteArray("LAUNCH: bootstrap done\n"));

    // Start-up order: hot keys first, the rest of the bootstrap after; the
    // completion line never comes with the switch set.
    const QString log = app.log();
    const int registered = log.indexOf(QStringLiteral("Registered Ctrl+Super+A → capture"));
    EXPECT_GE(registered, 0) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("Registered Ctrl+Shift+Super+D → captureWithAI")), log.indexOf(QStringLiteral("Registered Shift+Super+X → colorPicker")));
    EXPECT_FALSE(log.contains(QStringLiteral("AppState bootstrap complete")));

    // The services were created and wrote their files; the launch-at-login
    // state was synced and persisted.
    EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("xdg_data_home/Quorvel/templates.json"))));
    EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("xdg_data_home/Quorvel/watermarks.json"))));
    EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("xdg_data_home/Quorvel/history.json"))));
    QFile defaults(app.path(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(defaults.readAll()).object();
    ASSERT_TRUE(stored.contains(QStringLiteral("app.settings.v1")));
}

TEST(AppEndToEnd, TrayMenuAndHotkeyReachTheCaptureFlow)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    App app;
    // Arguments are the app's own, never Qt's: this must not change the platform plugin path
    // (after "--" it is a file name, which the app ignores as missing).
    app.start({QStringLiteral("--"), QStringLiteral("-platformpluginpath"), QStringLiteral("/nonexistent")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("AppState bootstrap complete"))) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Tray icon shown"))) << app.log().toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Quorvel did finish launching")));

    // The tray icon is embedded in trayer, along the top edge of the screen
    // (the app's other windows, such as toasts, are elsewhere).
    const QString pid = QString::number(app.process.processId());
    QString icon;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList windows = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                                                    pid, QStringLiteral("--classname"),
                                                                    QStringLiteral("quorvel")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &w : windows) {
            const QString geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), w});
            // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH"
            const QString position = geometry.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
            const QString size = geometry.section(QStringLiteral("Geometry: "), 1).trimmed();
            if (position.section(QLatin1Char(','), 1).toInt() < 40 && size.section(QLatin1Char('x'), 0, 0).toInt() < 64
                && size.section(QLatin1Char('x'), 0, 0).toInt() > 1) {
                icon = w;
                return true;
            }
        }
        return false;
    }, 15000));
    // The icon is found before the tray host has embedded it; click until the menu answers.
    bool menuOpened = false;
    for (int attempt = 0; attempt < 10 && !menuOpened; ++attempt) {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), icon,
                                        QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("click"),
                                        QStringLiteral("3")});
        menuOpened = app.waitForLog(QStringLiteral("Tray menu opened"), 1000);
    }
    EXPECT_TRUE(menuOpened) << app.log().toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    // The built-in capture key: Control+Super+A.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Hotkey triggered: capture"))) << app.log().toStdString();

    // ...and reaches the capture flow: the frozen-screen overlay covers the display.
    auto overlayShown = [&] {
        const QStringList windows = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--pid"), pid, QStringLiteral("--classname"),
                                                                    QStringLiteral("quorvel")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString screen = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).replace(QLatin1Char(' '), QLatin1Char('x'));
        for (const QString &w : windows)
            if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), w}).contains(QStringLiteral("Geometry: ") + screen))
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::waitUntil(overlayShown, 15000)) << app.log().toStdString();
    // The displays were held under the overlay's first look from the hot key
    // (no compositor here), and that hold is gone once the overlay is up.
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Displays held under the overlay's first look")));
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Selection overlay presented"))) << app.log().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                               QStringLiteral("^Quorvel frozen screen$")})
            .isEmpty();
    }, 2000)); // well before the hold's own time limit
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !overlayShown(); }, 10000));
}

// A second start hands its link to the running app before it builds anything
// of the window system: it succeeds even with no display to connect to, the
// running app takes the capture, and the second process never loads Qt (the
// dynamic loader's report of what it loaded names no Qt library).
TEST(AppEndToEnd, SecondStartHandsItsLinkOverWithoutTheWindowSystem)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    App app({{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}});
    app.start();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("AppState bootstrap complete"))) << app.log().toStdString();

    QProcess second;
    QProcessEnvironment env = app.process.processEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    second.setProcessEnvironment(env);
    second.start(binary(), {QStringLiteral("quorvel://capture")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    const QString loaderReport = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 0) << loaderReport.toStdString();
    EXPECT_TRUE(loaderReport.contains(QStringLiteral("calling init:"))) << "no loader report";
    EXPECT_FALSE(loaderReport.contains(QStringLiteral("libQt6"))) << loaderReport.toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Selection overlay presented"))) << app.log().toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Area capture cancelled"))) << app.log().toStdString();
}

// Recording, text recognition and the keyring bring their libraries in on
// first use (the harness's recording, recognition and keychain runs use them
// through the same binary): a start loads none of them.
TEST(AppEndToEnd, StartLoadsNoRecordingRecognitionOrKeyringLibrary)
{
    if (!QUORVEL_LAZY_LIBRARIES)
        GTEST_SKIP() << "this build links those libraries at start";
    const QString dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), appBinary()});
    ASSERT_TRUE(dynamic.contains(QStringLiteral("(NEEDED)"))) << dynamic.toStdString();
    for (const char *library : {"libavcodec", "libavformat", "libavutil", "libswscale", "libswresample", "libpulse",
                                "libtesseract", "liblept", "libsecret-1", "libgio-2.0"})
        EXPECT_FALSE(dynamic.contains(QStringLiteral("[%1.so").arg(QLatin1String(library)))) << library;
}

TEST(AppEndToEnd, FirstHotkeyRightAfterStartUpIsHandled)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // A returning start (the quick start was seen): the capture key pressed
    // the moment start-up says it is complete must open the overlay.
    App app;
    app.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.log().contains(QStringLiteral("AppState bootstrap complete")); },
                                       20000))
        << app.log().toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Hotkey triggered: capture"), 10000)) << app.log().toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Selection overlay presented"), 15000)) << app.log().toStdString();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Area capture cancelled"), 10000)) << app.log().toStdString();
}

// A cold start with a capture link freezes the screen before the app is
// loaded: the launcher puts the veil and hint line the app last remembered
// over a copy of the screen, and the capture is of the screen at that
// moment, not as it is when the app is ready. The launcher's window goes
// once the app's overlay covers it.
TEST(AppEndToEnd, ColdStartFreezesTheScreenAtTheLink)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // As a user's desktop shortcut starts it: no test switches.
    App app({{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}}, {QStringLiteral("QUORVEL_TEST_SCREEN")});
    const QString remembered = app.path(QStringLiteral("xdg_cache_home/Quorvel/launch-veil"));
    app.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(remembered); }, 20000)) << app.log().toStdString();
    app.process.terminate();
    ASSERT_TRUE(app.process.waitForFinished(10000));

    const auto veilWindows = [] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                               QStringLiteral("^quorvel-launch-veil$")});
    };
    run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#2a7f3c")});
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("150")});
    app.start({QStringLiteral("quorvel://capture?mode=region")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !veilWindows().isEmpty(); }, 10000)) << app.log().toStdString();
    // The frozen copy lives in a memory file of the launcher's, mapped by
    // the server.
    const pid_t server = xServerPid();
    ASSERT_GT(server, 0);
    EXPECT_EQ(serverMappingsOf(server, "quorvel-launch-veil"), 1);
    // The screen changes under the veil; the capture must not see it.
    run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#c03020")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Selection overlay presented"))) << app.log().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return veilWindows().isEmpty(); }, 10000));
    // Once the launcher's window is gone, so is the screen-sized copy: the
    // server keeps nothing of it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return serverMappingsOf(server, "quorvel-launch-veil") == 0; }, 2000));

    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200"),
                                    QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                    QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("mousemove"),
                                    QStringLiteral("600"), QStringLiteral("500"), QStringLiteral("mouseup"),
                                    QStringLiteral("1")});
    QThread::msleep(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QImage copied;
    testsupport::waitUntil([&] {
        QProcess paste;
        paste.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
        paste.waitForFinished(5000);
        copied = QImage::fromData(paste.readAllStandardOutput(), "PNG");
        return !copied.isNull();
    }, 10000);
    ASSERT_FALSE(copied.isNull()) << app.log().toStdString();
    EXPECT_EQ(copied.pixelColor(copied.width() / 2, copied.height() / 2), QColor(0x2a, 0x7f, 0x3c));
    run(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#336699")});
}

// A cold start with a link: the capture overlay comes before the tray icon,
// which is still built, also for links that open no overlay at all.
TEST(AppEndToEnd, StartWithLinkShowsTheOverlayBeforeTheTrayIcon)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    struct Case {
        const char *link;
        bool opensOverlay;
    };
    for (const Case &c : {Case{"quorvel://capture", true}, Case{"quorvel://no-such-page", false}}) {
        SCOPED_TRACE(c.link);
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        App app({{QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}});
        app.start({QString::fromLatin1(c.link)});
        ASSERT_TRUE(app.waitForLog(QStringLiteral("Tray icon shown"))) << app.log().toStdString();
        if (!c.opensOverlay) {
            EXPECT_FALSE(app.log().contains(QStringLiteral("Selection overlay presented")));
            continue;
        }
        ASSERT_TRUE(app.waitForLog(QStringLiteral("Selection overlay presented"))) << app.log().toStdString();
        const QString log = app.log();
        EXPECT_LT(log.indexOf(QStringLiteral("Selection overlay presented")), log.indexOf(QStringLiteral("Tray icon shown")))
            << log.toStdString();
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(app.waitForLog(QStringLiteral("Area capture cancelled"))) << app.log().toStdString();
    }
}
