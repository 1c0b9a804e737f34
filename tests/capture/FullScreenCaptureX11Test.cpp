// The full-screen capture end to end on a real X server: the display's pixels
// end up in "Quorvel yyyy-MM-dd HH.mm.ss.png" in the save folder, in the
// history, and the toast names the folder.
#include "capture/HistoryStore.h"
#include "capture/ScreenCapturePermission.h"
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class Stripes : public QWidget {
public:
    Stripes()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (int i = 0; i < 8; ++i)
            p.fillRect(i * width() / 8, 0, width() / 8 + 1, height(), QColor::fromHsv(i * 45, 255, 230));
    }
};

// Settings of their own, saving into a folder of the test's own.
struct PrivateSettings {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    InMemorySecretStore secrets;
    std::unique_ptr<SettingsManager> settings;
    QString folder;

    PrivateSettings()
    {
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        folder = dir.filePath(QStringLiteral("Pictures/Quorvel"));
        settings->update([this](AppSettings &s) { s.screenshot.saveDirectory = folder; });
    }
};

// The stripes on screen, and the capture engine sees them.
void showStripes(Stripes &stripes)
{
    stripes.setGeometry(200, 150, 640, 200);
    stripes.show();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QImage shot = X11CaptureEngine::captureNow(std::nullopt)->image;
        return shot.pixel(205, 160) == QColor::fromHsv(0, 255, 230).rgb();
    }));
}

TEST(FullScreenCapture, SavesTheScreenRecordsHistoryAndNamesTheFolder)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    PrivateSettings own;
    const QString folder = own.folder;
    HistoryStore history(own.dir.filePath(QStringLiteral("history.json")), {});
    ScreenshotManager manager(std::make_unique<X11CaptureEngine>(), *own.settings);
    manager.recordHistory = [&](const QString &path, const QImage &image, HistoryKind kind) {
        history.add(path, image, kind);
    };
    int beeps = 0;
    manager.beep = [&] { ++beeps; };
    QList<std::pair<QString, QString>> toasts;
    QObject watch;
    QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown, &watch,
                     [&](const QString &t, const QString &i) { toasts << std::make_pair(t, i); });

    Stripes stripes;
    showStripes(stripes);
    QCursor::setPos(400, 300);

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    bool done = false;
    // Named: the coroutine keeps referring to the lambda while it runs.
    auto body = [&]() -> QCoro::Task<void> {
        co_await manager.capture(CaptureMode::fullScreen);
        done = true;
    };
    auto flow = body();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 15000));

    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QRegularExpression pattern(QStringLiteral("^Quorvel (\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d)\\.png$"));
    const auto match = pattern.match(files.first());
    ASSERT_TRUE(match.hasMatch()) << files.first().toStdString();
    const QDateTime named = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    EXPECT_GE(named, before);
    EXPECT_LE(named, QDateTime::currentDateTime());

    const QImage saved(QDir(folder).filePath(files.first()));
    const QImage screen = X11CaptureEngine::captureNow(std::nullopt)->image;
    ASSERT_EQ(saved.size(), screen.size());
    for (int i = 0; i < 8; ++i) {
        const QPoint at(200 + i * 80 + 40, 250);
        EXPECT_EQ(saved.pixel(at), QColor::fromHsv(i * 45, 255, 230).rgb()) << i;
    }

    ASSERT_EQ(history.entries().size(), 1);
    EXPECT_EQ(history.entries().first().filePath, QDir(folder).filePath(files.first()));
    EXPECT_EQ(history.entries().first().kind, HistoryKind::plain);
    EXPECT_EQ(history.entries().first().pixelWidth, screen.width());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, QStringLiteral("已保存到 Quorvel"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), screen.size()); // auto-copy is on by default
}

QString runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
    if (out)
        *out = p.readAllStandardOutput();
    return QString();
}

// Ctrl+C in the overlay goes through the capture flow's copy path: the
// clipboard holds the selected pixels, and nothing is written.
TEST(AreaCapture, CtrlCPutsTheSelectedPixelsOnTheClipboard)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    PrivateSettings own;
    const QString folder = own.folder;
    ScreenshotManager manager(std::make_unique<X11CaptureEngine>(), *own.settings);
    manager.beep = [] {};

    Stripes stripes;
    showStripes(stripes);
    QGuiApplication::clipboard()->clear();
    QCursor::setPos(100, 100);

    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        co_await manager.capture(CaptureMode::area);
        done = true;
    };
    auto flow = body();
    SelectionOverlayController &overlay = manager.selectionController();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !overlay.windows().isEmpty() && overlay.windows().first()->isKeyWindow();
    }, 15000));
    // From the second stripe into the fifth: 240 x 100 points.
    runTool(QStringLiteral("xdotool"), {"mousemove", "300", "200", "mousedown", "1", "mousemove", "400", "250",
                                        "mousemove", "540", "300", "mouseup", "1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay.model() && overlay.model()->selectionRect(); }));
    runTool(QStringLiteral("xdotool"), {"key", "ctrl+c"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 15000));

    // Read back as another program would.
    QByteArray png;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
        testsupport::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
        png = xclip.readAllStandardOutput();
        return !png.isEmpty();
    }, 10000));
    const QImage pasted = QImage::fromData(png, "PNG");
    ASSERT_EQ(pasted.size(), QSize(240, 100));
    EXPECT_EQ(pasted.pixel(10, 10), QColor::fromHsv(45, 255, 230).rgb());    // the second stripe
    EXPECT_EQ(pasted.pixel(230, 90), QColor::fromHsv(180, 255, 230).rgb());  // the fifth
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).entryList(QDir::Files).isEmpty()) << "a copy wrote a file";
}

} // namespace
