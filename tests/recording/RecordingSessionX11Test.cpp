// A whole recording on the test desktop, with and without a compositor: a
// still probe window is recorded with clicks and keys shown; xdotool clicks
// twice inside and once outside, types "abc" and presses the heads-up stop
// button. The video must show ring red near the inside clicks only, the key
// capsule at the bottom, and no border or heads-up pixels; the file is on the
// clipboard, in the history, and announced.
#include "RecordingTestSupport.h"
#include "platform/X11Desktop.h"
#include "recording/RecordingChromeWindows.h"
#include "recording/RecordingHudView.h"
#include "recording/RecordingOverlayModels.h"
#include "recording/RecordingSessionManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>

using namespace recordingtest;
using testsupport::waitUntil;

namespace {

const QRect region(100, 100, 400, 300);

class Probe : public QWidget
{
public:
    Probe()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(region.adjusted(-60, -60, 60, 60));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 200, 0)); }
};

bool red(QRgb p) { return qRed(p) > 150 && qGreen(p) < 140 && qBlue(p) < 140; }
bool green(QRgb p) { return qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60; }

std::vector<QImage> frames(const QString &file)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt",
                                                          "rgb24", "-"});
    std::vector<QImage> out;
    const qsizetype size = qsizetype(region.width()) * region.height() * 3;
    for (qsizetype at = 0; at + size <= raw.size(); at += size)
        out.push_back(QImage(reinterpret_cast<const uchar *>(raw.constData() + at), region.width(), region.height(),
                             region.width() * 3, QImage::Format_RGB888)
                          .copy());
    return out;
}

void xdotool(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

void recordWithInput(bool compositor)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QProcess xcompmgr;
    if (compositor) {
        xcompmgr.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(xcompmgr.waitForStarted());
        ASSERT_TRUE(waitUntil([] { return X11Desktop::compositorActive(); }, 10000)) << "xcompmgr did not start";
    } else {
        ASSERT_FALSE(X11Desktop::compositorActive()) << "a compositor runs on the test desktop";
    }
    QTemporaryDir dir;
    Probe probe;
    probe.show();
    QTest::qWait(300);

    RecordingSessionManager::Services s = RecordingSessionManager::defaultServices();
    RecordingChromeWindows *chrome = nullptr;
    s.makeChrome = [&](const RecordingChromeRequest &request) {
        auto made = std::make_unique<RecordingChromeWindows>(request);
        chrome = made.get();
        return made;
    };
    QStringList toasts, history;
    s.toast = [&](const QString &text, const QString &) { toasts << text; };
    s.addToHistory = [&](const QString &path) { history << path; };
    s.saveFolder = [&] { return dir.path(); };
    RecordingSessionManager session(s);

    RecordingSettings settings;
    settings.countdownSeconds = 0;
    settings.showClicks = true;
    settings.showKeystrokes = true;
    settings.showCursor = false;
    session.start(QGuiApplication::primaryScreen(), region, settings);
    ASSERT_TRUE(waitUntil([&] { return session.isActive(); }, 10000)) << qPrintable(toasts.join(';'));
    ASSERT_TRUE(chrome && chrome->hud() && chrome->border());
    QTest::qWait(500);
    xdotool({"mousemove", "160", "160", "click", "1"});
    QTest::qWait(250);
    xdotool({"mousemove", "420", "200", "click", "1"});
    QTest::qWait(250);
    xdotool({"mousemove", "700", "600", "click", "1"});
    QTest::qWait(100);
    xdotool({"type", "--delay", "80", "abc"});
    QTest::qWait(300);
    // A held key keeps repeating in the caption, past the 1.4 s that empties an idle one.
    ASSERT_TRUE(chrome->keystrokeModel());
    xdotool({"keydown", "x"});
    QTest::qWait(2500);
    const QString held = chrome->keystrokeModel()->text();
    xdotool({"keyup", "x"});
    EXPECT_TRUE(held.contains(QStringLiteral("X  X"))) << "held key shown as " << qPrintable(held);

    auto *view = chrome->hud()->findChild<RecordingHudView *>();
    ASSERT_TRUE(view);
    const QPoint stop = view->stopButton()->mapToGlobal(view->stopButton()->rect().center());
    EXPECT_FALSE(region.contains(view->mapToGlobal(view->capsuleRect().topLeft())));
    // The panel never becomes active, and its tips show all the same.
    xdotool({"mousemove", QString::number(stop.x()), QString::number(stop.y())});
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("停止并保存"); },
                          5000))
        << "no tooltip over the stop button";
    xdotool({"mousemove", QString::number(stop.x()), QString::number(stop.y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return session.phase() == RecordingSessionManager::Phase::idle; }, 30000));

    ASSERT_EQ(history.size(), 1) << qPrintable(toasts.join(';'));
    const QString file = history.first();
    EXPECT_EQ(toasts.last(), QStringLiteral("已保存并复制，可直接粘贴 · ") + QFileInfo(file).fileName());
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});

    const std::vector<QImage> video = frames(file);
    ASSERT_GT(video.size(), 20u);
    auto redNear = [&](QPoint c) {
        for (const QImage &f : video)
            for (int y = std::max(0, c.y() - 24); y < std::min(f.height(), c.y() + 24); ++y)
                for (int x = std::max(0, c.x() - 24); x < std::min(f.width(), c.x() + 24); ++x)
                    if (red(f.pixel(x, y)))
                        return true;
        return false;
    };
    EXPECT_TRUE(redNear({60, 60})) << "no ripple at the first click";
    EXPECT_TRUE(redNear({320, 100})) << "no ripple at the second click";
    bool capsule = false, edgeRed = false, stray = false;
    for (const QImage &f : video) {
        for (int x = 0; x < f.width(); ++x)
            for (int y : {0, 1, f.height() - 2, f.height() - 1})
                edgeRed = edgeRed || red(f.pixel(x, y));
        for (int y = 0; y < f.height(); ++y)
            for (int x : {0, 1, f.width() - 2, f.width() - 1})
                edgeRed = edgeRed || red(f.pixel(x, y));
        // The key capsule: not green at the bottom centre of the bar.
        capsule = capsule || !green(f.pixel(200, 300 - 11 - 14));
        // Away from the clicks and the bar, the probe shows untouched.
        for (QPoint p : {QPoint(200, 40), QPoint(360, 250), QPoint(40, 200)})
            stray = stray || !green(f.pixel(p));
    }
    EXPECT_TRUE(capsule) << "no keystroke capsule in the video";
    EXPECT_FALSE(edgeRed) << "the border shows in the video";
    EXPECT_FALSE(stray) << "something dark or red covers the region";
    if (compositor) {
        xcompmgr.terminate();
        xcompmgr.waitForFinished(5000);
        waitUntil([] { return !X11Desktop::compositorActive(); }, 5000);
    }
}

} // namespace

TEST(RecordingSessionX11, ClicksKeysAndStopWithoutCompositor) { recordWithInput(false); }
TEST(RecordingSessionX11, ClicksKeysAndStopWithCompositor) { recordWithInput(true); }
