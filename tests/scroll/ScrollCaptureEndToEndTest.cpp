// Scrolling capture end to end on the test desktop: a long scrollable window
// in a process of its own, the app started by a "mode=scroll" link, a
// selection dragged over the window with xdotool, then "自动" (the bottom is
// found and the long image saved) or Esc (nothing saved).
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "ScrollRows.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::AppProcess;
using testsupport::waitUntil;

namespace {

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

constexpr int targetRows = 60;

struct Target {
    QProcess process;
    QRect viewport;

    bool start(int notchPixels = 120)
    {
        process.start(QStringLiteral(SCROLL_TARGET), {QString::number(targetRows), QString::number(notchPixels)});
        if (!waitUntil([&] { return process.canReadLine() || process.waitForReadyRead(50); }, 20000))
            return false;
        const QStringList f = QString::fromUtf8(process.readLine()).trimmed().split(QLatin1Char(' '));
        if (f.size() != 5 || f[0] != QLatin1String("READY"))
            return false;
        viewport = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        return true;
    }
    ~Target()
    {
        process.kill();
        process.waitForFinished(3000);
    }
};

void xdo(const QStringList &args) { runTool(QStringLiteral("xdotool"), args); }

// Waits for the full-screen overlay, then drags `area` on it.
bool dragSelection(AppProcess &app, const QRect &area)
{
    if (!app.waitForLog(QStringLiteral("Selection overlay presented"), 1, 20000))
        return false;
    // The overlay is mapped when a window of the app covers the whole display.
    const QString pid = QString::number(app.process().processId());
    const QString screen =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).replace(QLatin1Char(' '), QLatin1Char('x'));
    const bool mapped = waitUntil([&] {
        const QStringList windows = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                       QStringLiteral("--pid"), pid})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &w : windows)
            if (runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), w})
                    .contains(QStringLiteral("Geometry: ") + screen))
                return true;
        return false;
    }, 15000);
    if (!mapped)
        return false;
    const QString x1 = QString::number(area.left()), y1 = QString::number(area.top());
    xdo({QStringLiteral("mousemove"), x1, y1});
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= 4; ++i)
        xdo({QStringLiteral("mousemove"), QString::number(area.left() + area.width() * i / 4),
             QString::number(area.top() + area.height() * i / 4)});
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    return app.waitForLog(QStringLiteral("Scroll capture session started"), 1, 10000);
}

QStringList savedImages(const AppProcess &app)
{
    return QDir(app.path(QStringLiteral("home/Pictures/Quorvel"))).entryList({QStringLiteral("*.png")}, QDir::Files);
}

bool hasAccentPixel(const QImage &image)
{
    for (QRgb accent : {qRgb(0x91, 0x84, 0xD9), qRgb(0x6C, 0x5F, 0xC7)}) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - qRed(accent)) <= 3 && std::abs(qGreen(p) - qGreen(accent)) <= 3
                    && std::abs(qBlue(p) - qBlue(accent)) <= 3)
                    return true;
            }
    }
    return false;
}

} // namespace

TEST(ScrollCaptureEndToEnd, AutoScrollFindsTheBottomAndSavesTheLongImage)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    Target target;
    ASSERT_TRUE(target.start());
    AppProcess app({}, AppProcess::Launch::later);
    app.start({QStringLiteral("quorvel://capture?mode=scroll")});
    const QRect area = target.viewport.adjusted(20, 20, -20, -20);
    ASSERT_TRUE(dragSelection(app, area)) << app.log().toStdString();

    // The automatic switch, where the session put it.
    static const QRegularExpression placed(QStringLiteral("auto switch at \\((\\d+), (\\d+), (\\d+), (\\d+)\\)"));
    const auto m = placed.match(app.log());
    ASSERT_TRUE(m.hasMatch()) << app.log().toStdString();
    const QRect button(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    ASSERT_TRUE(waitUntil([] {
        return !runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--name"), QStringLiteral("quorvel.scroll-chrome")})
                    .isEmpty();
    }, 10000));
    xdo({QStringLiteral("mousemove"), QString::number(button.center().x()), QString::number(button.center().y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Auto-scroll started"), 1, 10000)) << app.log().toStdString();
    // 2400 px of document at 120 px a notch and 2.5 notches a second, then 2.2 s still.
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Scroll capture finished: "), 1, 90000)) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Scroll capture finished: nothing")));
    ASSERT_TRUE(waitUntil([&] { return !savedImages(app).isEmpty(); }, 20000)) << app.log().toStdString();

    const QImage image(app.path(QStringLiteral("home/Pictures/Quorvel/")) + savedImages(app).first());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), area.width());
    const QList<scrollrows::Run> runs = scrollrows::runsDownColumn(image, image.width() - 8);
    const QString problem = scrollrows::checkSequence(runs, 40);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.first().index, 0);
    EXPECT_EQ(runs.last().index, targetRows - 1);  // the bottom was reached
    EXPECT_FALSE(hasAccentPixel(image));

    // Recorded in the history as a long capture.
    ASSERT_TRUE(waitUntil([&] {
        QFile f(app.path(QStringLiteral("xdg_data_home/Quorvel/history.json")));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("scrolling");
    }, 10000));
}

TEST(ScrollCaptureEndToEnd, WheelBurstsPastTheScreenWarnAndDoneSaysSo)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // Every wheel click moves the page a whole viewport (720 px), more
    // than the 680 px selection shows.
    Target target;
    ASSERT_TRUE(target.start(720));
    AppProcess app({}, AppProcess::Launch::later);
    app.start({QStringLiteral("quorvel://capture?mode=scroll")});
    const QRect area = target.viewport.adjusted(20, 20, -20, -20);
    ASSERT_TRUE(dragSelection(app, area)) << app.log().toStdString();
    static const QRegularExpression placed(QStringLiteral("done at \\((\\d+), (\\d+), (\\d+), (\\d+)\\)"));
    const auto m = placed.match(app.log());
    ASSERT_TRUE(m.hasMatch()) << app.log().toStdString();
    const QRect done(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // The first frame is read once the overlay has gone.
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("1")});

    xdo({QStringLiteral("mousemove"), QString::number(area.center().x()), QString::number(area.center().y())});
    xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"), QStringLiteral("5")});
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.5")});
    xdo({QStringLiteral("mousemove"), QString::number(done.center().x()), QString::number(done.center().y()),
         QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Scroll capture finished: "), 1, 20000)) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("last frames not joined"))) << app.log().toStdString();
    // Saved all the same, with a warning in place of the plain message.
    ASSERT_TRUE(waitUntil([&] { return !savedImages(app).isEmpty(); }, 20000)) << app.log().toStdString();
    const QImage image(app.path(QStringLiteral("home/Pictures/Quorvel/")) + savedImages(app).first());
    EXPECT_EQ(image.width(), area.width());
    EXPECT_LE(image.height(), area.height() + 2);
}

TEST(ScrollCaptureEndToEnd, EscCancelsAndSavesNothing)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    Target target;
    ASSERT_TRUE(target.start());
    AppProcess app({}, AppProcess::Launch::later);
    app.start({QStringLiteral("quorvel://capture?mode=scroll")});
    ASSERT_TRUE(dragSelection(app, target.viewport.adjusted(20, 20, -20, -20))) << app.log().toStdString();
    // The target keeps the focus; Esc reaches us through the grab, which is
    // in place before the session says it started.
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Scroll capture finished: nothing"), 1, 10000)) << app.log().toStdString();
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("1")});
    EXPECT_TRUE(savedImages(app).isEmpty());
    // The chrome is gone.
    EXPECT_TRUE(waitUntil([] {
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("quorvel.scroll-chrome")})
            .isEmpty();
    }, 5000));
}
