// The built app on the test desktop with the accessibility bus: the overlay's
// tool strip is found by name over AT-SPI, the "箭头" button is pressed through
// its action, and the tool changes — the button reports itself checked and the
// arrow's property bar, its swatches included, shows up on the bus too.
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct Result {
    int status = -1;
    QString out;
};

Result run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// The helper that reads the accessibility bus.
Result atspi(const QStringList &args)
{
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/atspi_control.py")} + args);
}

// "role|states|x y w h" of the showing control named `name`, once it is there.
QString waitForControl(const QString &name, const std::function<bool(const QString &)> &pred = {})
{
    QString found;
    testsupport::waitUntil([&] {
        const Result r = atspi({QStringLiteral("find"), name});
        found = r.status == 0 ? r.out : QString();
        return !found.isEmpty() && (!pred || pred(found));
    }, 30000);
    return found;
}

QStringList statesOf(const QString &description) { return description.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(',')); }

void xdotool(const QStringList &args) { run(QStringLiteral("xdotool"), args); }

} // namespace

TEST(ToolStripAtspi, ArrowButtonFoundByNameAndPressedThroughItsActionChangesTheTool)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    ASSERT_EQ(run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                QStringLiteral("org.a11y.Bus.GetAddress")})
                  .status,
              0)
        << "no accessibility bus: run inside scripts/test-env.sh";

    // Qt otherwise asks the desktop's settings whether a screen reader runs.
    testsupport::AppProcess app({{QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.log().contains(QStringLiteral("AppState bootstrap complete")); },
                                       60000))
        << app.log().toStdString();

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.log().contains(QStringLiteral("Selection overlay presented")); },
                                       30000))
        << app.log().toStdString();
    // The overlay's window says what it is, and the overlay reads out its hint line.
    EXPECT_FALSE(waitForControl(QStringLiteral("截图选区")).isEmpty()) << atspi({QStringLiteral("list")}).out.toStdString();
    QString listed;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        listed = atspi({QStringLiteral("list")}).out;
        for (const QString &line : listed.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("拖拽框选")) && line.contains(QStringLiteral("|canvas|")))
                return true;
        return false;
    }, 30000)) << listed.toStdString();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("mousedown"),
             QStringLiteral("1")});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450")});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("800"), QStringLiteral("600"), QStringLiteral("mouseup"),
             QStringLiteral("1")});

    const QString arrow = waitForControl(QStringLiteral("箭头"));
    ASSERT_FALSE(arrow.isEmpty()) << "no showing 箭头 on the bus\n"
                                  << atspi({QStringLiteral("list")}).out.toStdString() << app.log().toStdString();
    EXPECT_FALSE(statesOf(arrow).contains(QStringLiteral("checked"))) << arrow.toStdString();

    ASSERT_EQ(atspi({QStringLiteral("press"), QStringLiteral("箭头")}).status, 0);
    const QString chosen = waitForControl(QStringLiteral("箭头"), [](const QString &d) {
        return statesOf(d).contains(QStringLiteral("checked"));
    });
    EXPECT_FALSE(chosen.isEmpty()) << "the arrow tool was not chosen\n" << atspi({QStringLiteral("list")}).out.toStdString();

    // Every control of the strip and the bar has a name.
    const Result unnamed = atspi({QStringLiteral("unnamed")});
    EXPECT_EQ(unnamed.status, 0);
    EXPECT_TRUE(unnamed.out.isEmpty()) << "controls without a name:\n" << unnamed.out.toStdString();

    // The arrow's property bar: its one-of-many choices and its swatches.
    const QString straight = waitForControl(QStringLiteral("直线"));
    ASSERT_FALSE(straight.isEmpty()) << atspi({QStringLiteral("list")}).out.toStdString();
    EXPECT_EQ(straight.section(QLatin1Char('|'), 0, 0), QStringLiteral("radio button"));
    ASSERT_FALSE(waitForControl(QStringLiteral("颜色 3")).isEmpty());
    ASSERT_EQ(atspi({QStringLiteral("press"), QStringLiteral("颜色 3")}).status, 0);
    EXPECT_FALSE(waitForControl(QStringLiteral("颜色 3"), [](const QString &d) {
                     return statesOf(d).contains(QStringLiteral("checked"));
                 }).isEmpty());

    // Pressing again puts the tool back down.
    ASSERT_EQ(atspi({QStringLiteral("press"), QStringLiteral("箭头")}).status, 0);
    EXPECT_FALSE(waitForControl(QStringLiteral("箭头"), [](const QString &d) {
                     return !statesOf(d).contains(QStringLiteral("checked"));
                 }).isEmpty());

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}
