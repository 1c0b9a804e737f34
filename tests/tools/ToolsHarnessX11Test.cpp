// The built app's self-tests of the on-screen tools, as CI runs them: a
// private HOME and XDG folders, result lines on stderr only. Also the built
// app quitting while a pin holds the pointer.
#include "support/PointerGrab.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AppRun {
    int status = -1;
    QStringList lines;
    QString log;
};

class Harness : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        // Not a first start: no quick-start window over the tests.
        QDir().mkpath(dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"quorvel.quickstart.seen": true})");
    }

    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void start(QProcess &app, const QString &variable, const QString &value)
    {
        QProcessEnvironment e = env;
        e.insert(variable, value);
        app.setProcessEnvironment(e);
        app.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), {});
    }

    AppRun run(const QString &variable, const QString &value)
    {
        QProcess app;
        start(app, variable, value);
        AppRun r;
        if (!app.waitForFinished(60000)) {
            app.kill();
            app.waitForFinished(3000);
            ADD_FAILURE() << variable.toStdString() << " did not end";
        }
        r.status = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
        r.lines = QString::fromUtf8(app.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.log = log();
        return r;
    }

    QSize screenPixels() const
    {
        QScreen *s = QGuiApplication::primaryScreen();
        return s->geometry().size() * s->devicePixelRatio();
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
};

QStringList only(const QStringList &lines, const QString &prefix)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

TEST_F(Harness, RulerReadingsAndSnapshot)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const AppRun r = run(QStringLiteral("QUORVEL_RULER_TEST"), out);
    EXPECT_EQ(r.status, 0);
    const QSize px = screenPixels();
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("RULER: snapped=400 × 240 px"),
                                    QStringLiteral("RULER: drag=Δ300, 400 · 500 px · 53°"),
                                    QStringLiteral("RULER: snapshot saved %1x%2").arg(px.width()).arg(px.height())}))
        << r.lines.join('\n').toStdString();
    const QImage snapshot(QDir(out).filePath(QStringLiteral("ruler-overlay.png")));
    EXPECT_EQ(snapshot.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_TRUE(r.log.contains(QStringLiteral("Ruler presented")));
}

TEST_F(Harness, RulerWithoutSnapshotAndWithAMissingFolder)
{
    AppRun r = run(QStringLiteral("QUORVEL_RULER_TEST"), QStringLiteral("1"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("RULER: snapped=400 × 240 px"),
                                    QStringLiteral("RULER: drag=Δ300, 400 · 500 px · 53°")}));
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    r = run(QStringLiteral("QUORVEL_RULER_TEST"), missing);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(only(r.lines, QStringLiteral("RULER: snapshot saved ")).size(), 1);
    EXPECT_FALSE(QDir(missing).exists());
}

TEST_F(Harness, ClickThroughStatusLines)
{
    const AppRun r = run(QStringLiteral("QUORVEL_CLICKTHROUGH_TEST"), QString());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("CT: initial ignoresMouse=false monitors=0"),
                                    QStringLiteral("CT: enabled ignoresMouse=true monitors=2"),
                                    QStringLiteral("CT: solid ignoresMouse=false monitors=2"),
                                    QStringLiteral("CT: unsolid ignoresMouse=true monitors=2"),
                                    QStringLiteral("CT: disabled ignoresMouse=false monitors=0")}))
        << r.lines.join('\n').toStdString();
}

TEST_F(Harness, PinOneListsThePinCentredOnTheScreen)
{
    const AppRun r = run(QStringLiteral("QUORVEL_PIN_TEST"), QStringLiteral("1"));
    EXPECT_EQ(r.status, 0);
    QScreen *s = QGuiApplication::primaryScreen();
    const QSizeF size = QSizeF(800, 500) / s->devicePixelRatio();
    const QPointF origin = QRectF(s->geometry()).center() - QPointF(size.width() / 2, size.height() / 2);
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("PIN TEST: pinned"),
                                    QStringLiteral("PIN TEST: panel frame=(%1.0, %2.0, %3.0, %4.0)")
                                        .arg(origin.x()).arg(origin.y()).arg(size.width()).arg(size.height()),
                                    QStringLiteral("PIN TEST: alive after 2s")}))
        << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.log.contains(QStringLiteral("Pinned image 800x500, 1 pin(s) active")));
}

TEST_F(Harness, PinTwoPinsThePresetRectangleThroughTheOverlay)
{
    const AppRun r = run(QStringLiteral("QUORVEL_PIN_TEST"), QStringLiteral("2"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({QStringLiteral("PIN TEST 2: triggering pin via overlay"),
                                    QStringLiteral("PIN TEST 2: alive after 2s")}));
    EXPECT_TRUE(r.log.contains(QStringLiteral("Pinned image 400x300, 1 pin(s) active"))) << r.log.toStdString();
}

TEST_F(Harness, QuittingWhileAPinHoldsThePointerLetsItGo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool missing";
    // The pin of PIN TEST 1 is centred on the screen; Alt held over it makes
    // it hold the pointer, then the app is asked to quit.
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    QProcess app;
    start(app, QStringLiteral("QUORVEL_PIN_TEST"), QStringLiteral("1"));
    auto altUp = qScopeGuard([] { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")}); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains(QStringLiteral("1 pin(s) active")); }, 20000));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt")});
    ASSERT_TRUE(testsupport::waitUntil([] { return !testsupport::pointerIsFree(); }, 5000)) << "the pin did not take the pointer";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(testsupport::waitUntil(testsupport::pointerIsFree, 5000));
}

TEST_F(Harness, PinThreeZoomsAboutTheCentre)
{
    const AppRun r = run(QStringLiteral("QUORVEL_PIN_TEST"), QStringLiteral("3"));
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 1) << r.lines.join('\n').toStdString();
    const QRegularExpression form(QStringLiteral(
        R"(^PIN TEST 3: survived 120 zoom ticks, frame=\((-?\d+\.\d+), (-?\d+\.\d+), (\d+\.\d+), (\d+\.\d+)\)$)"));
    const auto m = form.match(r.lines.first());
    ASSERT_TRUE(m.hasMatch()) << r.lines.first().toStdString();
    const QRectF frame(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble());
    QScreen *s = QGuiApplication::primaryScreen();
    const QSizeF start = QSizeF(800, 500) / s->devicePixelRatio();
    // (1 + 12/200)^60 · (1 − 9/200)^60 ≈ 2.08: the frame grew about its centre.
    EXPECT_NEAR(frame.width() / start.width(), 2.08, 0.02);
    EXPECT_NEAR(frame.center().x(), QRectF(s->geometry()).center().x(), 1.0);
    EXPECT_NEAR(frame.center().y(), QRectF(s->geometry()).center().y(), 1.0);
}

TEST_F(Harness, ColorPickCopiesTheClickedPixel)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xdotool or xclip missing";
    QProcess app;
    start(app, QStringLiteral("QUORVEL_COLORPICK_TEST"), QString());
    auto stop = qScopeGuard([&] {
        // Ended by its PID, as the self-test leaves it running.
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
        app.waitForFinished(2000);
    });
    // The overlay: a window of ours as large as the screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto overlayUp = [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--pid"), QString::number(app.processId()),
                                                  QStringLiteral("--name"), QStringLiteral(".*")});
        search.waitForFinished(5000);
        for (const QString &w : QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QProcess geometry;
            geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), w});
            geometry.waitForFinished(5000);
            if (QString::fromUtf8(geometry.readAllStandardOutput())
                    .contains(QStringLiteral("Geometry: %1x%2").arg(screen.width()).arg(screen.height())))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(testsupport::waitUntil(overlayUp, 20000)) << log().toStdString();
    // Inside the demo image's gold block (224, 185, 90), whatever the appearance.
    const int x = screen.width() / 4 + 120, y = screen.height() - screen.height() / 3 - 80;
    auto clipboardText = [] {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        testsupport::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
        return QString::fromUtf8(xclip.readAllStandardOutput()).trimmed();
    };
    // The overlay may still be settling when it first shows: click again
    // until a click lands (a click after it closed lands on the desktop).
    QString copied;
    for (int attempt = 0; attempt < 10 && copied != QStringLiteral("#E0B95A"); ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x + attempt % 2),
                                                      QString::number(y)});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        testsupport::waitUntil([&] { return (copied = clipboardText()) == QStringLiteral("#E0B95A"); }, 1500);
    }
    EXPECT_EQ(copied, QStringLiteral("#E0B95A")) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("Color picked in overlay: #E0B95A")));
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
