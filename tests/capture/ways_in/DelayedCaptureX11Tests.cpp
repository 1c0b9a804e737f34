// Delayed capture end to end on a real X server: the countdown runs out (or
// is cancelled with Esc), the display under the mouse is captured, and the
// editor opens on the canvas with the whole image selected; asking to turn
// the image reopens it a quarter turn on.
#include "capture/DelayedCaptureCountdown.h"
#include "capture/EditorCanvas.h"
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the user at the overlay: records what it was shown and
// answers with the queued outcomes.
class ScriptedOverlay : public SelectionOverlayController {
public:
    struct Shown {
        QList<ScreenContext> contexts;
        std::optional<QRectF> preset;
        bool canvasMode = false;
    };
    QList<Shown> shown;
    QList<SelectionOutcome> answers;

    QCoro::Task<SelectionOutcome> present(QList<ScreenContext> contexts) override
    {
        shown.append({contexts, presetSelection, canvasMode});
        co_return answers.isEmpty() ? SelectionOutcome::cancelled() : answers.takeFirst();
    }
};

// A window of a known colour where the capture will see it.
class Swatch : public QWidget {
public:
    Swatch() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0x12, 0xC4, 0x5A)); }
};

class DelayedCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs an X server";
        testsupport::isolateXdgDirs(m_dir);
        m_defaults = std::make_unique<UserDefaults>(m_dir.path() + "/defaults.json");
        m_settings = std::make_unique<SettingsManager>(*m_defaults);
        m_settings->update([](AppSettings &s) { s.screenshot.delayedCaptureSeconds = 2; });
        auto overlay = std::make_unique<ScriptedOverlay>();
        m_overlay = overlay.get();
        m_manager = std::make_unique<ScreenshotManager>(std::make_unique<X11CaptureEngine>(), *m_settings,
                                                        std::move(overlay));
        DelayedCaptureCountdown::setStepForTesting(400ms);
    }
    void TearDown() override { DelayedCaptureCountdown::setStepForTesting(1000ms); }

    bool runDelayed(int timeoutMs = 15000)
    {
        bool done = false;
        QCoro::connect(m_manager->captureDelayed(), m_manager.get(), [&] { done = true; });
        return testsupport::waitUntil([&] { return done; }, timeoutMs);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ScreenshotManager> m_manager;
    ScriptedOverlay *m_overlay = nullptr;
};

} // namespace

TEST_F(DelayedCaptureTest, CountdownThenCaptureOpensTheCanvasAndTurns)
{
    Swatch swatch;
    swatch.setGeometry(100, 120, 64, 48);
    swatch.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return swatch.windowHandle() && swatch.windowHandle()->isExposed(); }));
    QProcess::execute("xdotool", {"mousemove", "500", "400"});

    m_overlay->answers = {SelectionOutcome::rotate(), SelectionOutcome::cancelled()};
    ASSERT_TRUE(runDelayed());

    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(m_overlay->shown.size(), 2);
    const auto &first = m_overlay->shown[0];
    ASSERT_EQ(first.contexts.size(), 1);
    EXPECT_EQ(first.contexts[0].screen, screen);
    EXPECT_TRUE(first.canvasMode);
    ASSERT_TRUE(first.preset.has_value());

    // The canvas is the letterboxed capture: the swatch sits inside the preset
    // rectangle at the canvas scale, the bands are canvas colour.
    const QImage canvas = first.contexts[0].image;
    const qreal k = canvas.devicePixelRatio();
    const QRectF r = *first.preset;
    const QSize shot = screen->geometry().size() * screen->devicePixelRatio();
    const qreal fit = r.width() / (shot.width() / screen->devicePixelRatio());
    const QPointF swatchOnCanvas = (r.topLeft() + QPointF(132, 144) * fit) * k;
    EXPECT_EQ(QColor(canvas.pixel(swatchOnCanvas.toPoint())), QColor(0x12, 0xC4, 0x5A));
    EXPECT_LE(r.bottom(), screen->geometry().height() - 136.0 + 0.5);

    // After the turn the editor shows the same capture a quarter turn on.
    const auto &second = m_overlay->shown[1];
    ASSERT_TRUE(second.preset.has_value());
    EXPECT_NEAR(second.preset->width() / second.preset->height(), r.height() / r.width(), 0.02);
}

TEST_F(DelayedCaptureTest, EscapeDuringTheCountdownCapturesNothing)
{
    bool done = false;
    QCoro::connect(m_manager->captureDelayed(), m_manager.get(), [&] { done = true; });
    QCoreApplication::processEvents();
    QProcess::execute("xdotool", {"key", "Escape"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(m_overlay->shown.isEmpty());
}
