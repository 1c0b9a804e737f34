// Pins as windows on the offscreen platform: the manager's bookkeeping and
// status line, click-through and its monitors, the wheel, keys, copy, save-as
// and pinning from the clipboard.
#include "capture/SaveAsDialog.h"
#include "capture/ScreenshotManager.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"
#include "support/TestSupport.h"
#include "tools/PinContentView.h"
#include "tools/PinPanel.h"
#include "tools/PinWindowManager.h"

#include "ui/ThemeSlider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

QImage demo(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(30, 140, 90));
    return img;
}

class NoEngine : public CaptureEngine {
public:
    QCoro::Task<Expected<CaptureResult, CaptureError>> captureFullScreen(std::optional<quint32>) override
    {
        co_return unexpected(CaptureError{});
    }
    QCoro::Task<RegionStreamResult> makeRegionStream(QRectF, std::optional<quint32>, QObject *,
                                                     RegionFrameCallback) override
    {
        co_return unexpected(QStringLiteral("not in tests"));
    }
};

class Pins : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown, &watch,
                         [this](const QString &text, const QString &) { toasts << text; });
        PinWindowManager::shared().beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        const QList<PinPanel *> open = PinWindowManager::shared().panels();
        for (PinPanel *p : open)
            p->closePin();
        PinWindowManager::shared().captureLayer = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PinWindowManager &manager() { return PinWindowManager::shared(); }
    PinPanel *pin(QSize size = {400, 300}, std::optional<QRectF> frame = std::nullopt)
    {
        manager().pin(demo(size.width(), size.height()), frame);
        return manager().panels().last();
    }
    void wheel(PinPanel *p, QPoint pixel, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF local = QRectF(p->rect()).center();
        QWheelEvent e(local, p->mapToGlobal(local), pixel, angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
        p->scrollWheel(&e);
    }
    void key(PinPanel *p, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(p, &e);
    }

    QObject watch;
    QStringList toasts;
    int beeps = 0;
};

TEST_F(Pins, FramelessPinIsCentredOnTheScreenAndShownWithoutFocus)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    PinPanel *p = pin({400, 300});
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->geometry().size(), QSize(400, 300) / screen->devicePixelRatio());
    EXPECT_EQ(p->geometry().center(), screen->geometry().center());
    EXPECT_TRUE(p->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(p->windowType(), Qt::Tool);
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("ignoresMouse=false monitors=0"));
    // With a frame the pin takes it.
    PinPanel *q = pin({100, 100}, QRectF(200, 200, 400, 300));
    EXPECT_EQ(q->geometry(), QRect(200, 200, 400, 300));
    EXPECT_EQ(manager().panels().size(), 2);
}

TEST_F(Pins, StatusWithoutPins)
{
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("no-panel"));
}

TEST_F(Pins, ClickThroughTogglesTheMouseTheToastAndTheMonitors)
{
    PinPanel *a = pin();
    PinPanel *b = pin();
    a->toggleClickThrough();
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("ignoresMouse=true monitors=2"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("已开启点击穿透 · 按住 Alt 悬停可拖动或关闭，松开后数秒内仍可点按；托盘菜单可结束穿透")});
    b->toggleClickThrough();
    EXPECT_EQ(manager().optionMonitorCount(), 2); // never a second pair
    a->setTemporarilySolid(true);
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("ignoresMouse=false monitors=2"));
    EXPECT_TRUE(a->state().isTemporarilySolid());
    a->toggleClickThrough(); // from solid straight to normal
    EXPECT_FALSE(a->state().isClickThrough());
    EXPECT_FALSE(a->state().isTemporarilySolid());
    EXPECT_FALSE(a->ignoresMouseEvents());
    EXPECT_EQ(toasts.size(), 2); // turning off shows nothing
    EXPECT_EQ(manager().optionMonitorCount(), 2); // b still click-through
    b->closePin();
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("ignoresMouse=false monitors=0"));
    // Solid only means something on a click-through pin.
    a->setTemporarilySolid(true);
    EXPECT_FALSE(a->state().isTemporarilySolid());
    EXPECT_FALSE(a->ignoresMouseEvents());
}

TEST_F(Pins, ClosingTwoClickThroughPinsKeepsThenRemovesTheMonitors)
{
    PinPanel *a = pin();
    PinPanel *b = pin();
    a->toggleClickThrough();
    b->toggleClickThrough();
    a->closePin();
    EXPECT_EQ(manager().optionMonitorCount(), 2);
    EXPECT_EQ(manager().panels().size(), 1);
    b->closePin();
    EXPECT_EQ(manager().optionMonitorCount(), 0);
    EXPECT_EQ(manager().debugStatus(), QStringLiteral("no-panel"));
}

TEST_F(Pins, WheelZoomsAboutTheCentreAndAltWheelFades)
{
    PinPanel *p = pin({400, 300}, QRectF(100, 100, 400, 300));
    const QPointF centre = p->frame().center();
    wheel(p, QPoint(0, 0), QPoint(0, 120)); // one notch: +10 %
    EXPECT_DOUBLE_EQ(p->zoom(), 1.1);
    EXPECT_EQ(p->frame().size(), QSizeF(440, 330));
    EXPECT_EQ(p->frame().center(), centre);
    EXPECT_EQ(p->geometry(), QRect(80, 85, 440, 330));
    wheel(p, QPoint(0, 0), QPoint(0, 0)); // nothing
    wheel(p, QPoint(0, 0), QPoint(0, 0) + QPoint(0, 0));
    EXPECT_DOUBLE_EQ(p->zoom(), 1.1);
    for (int i = 0; i < 60; ++i)
        wheel(p, QPoint(0, 40), QPoint(0, 0));
    EXPECT_EQ(p->zoom(), 5.0);
    EXPECT_EQ(p->frame().center(), centre);
    // Alt: Qt's xcb puts the wheel on x.
    wheel(p, QPoint(), QPoint(-240, 0), Qt::AltModifier);
    EXPECT_NEAR(p->state().opacity(), 0.9, 1e-12);
    EXPECT_EQ(p->zoom(), 5.0);
    for (int i = 0; i < 40; ++i)
        wheel(p, QPoint(0, -40), QPoint(), Qt::AltModifier);
    EXPECT_EQ(p->state().opacity(), 0.1);
}

TEST_F(Pins, AnImageBeyondTheX11LimitStartsAtTheZoomThatFits)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const double scale = screen->devicePixelRatio();
    PinPanel *p = pin({40000, 100});
    EXPECT_LE(p->geometry().width() * scale, 32767);
    EXPECT_LT(p->zoom(), 1.0);
    const int before = p->geometry().width();
    wheel(p, QPoint(0, 40), QPoint());
    EXPECT_EQ(p->geometry().width(), before); // zooming in stops there
    wheel(p, QPoint(0, -40), QPoint());
    EXPECT_LT(p->geometry().width(), before);
}

TEST_F(Pins, KeysCloseCopyAndSetTheOpacity)
{
    PinPanel *p = pin();
    key(p, Qt::Key_5);
    EXPECT_DOUBLE_EQ(p->state().opacity(), 0.5);
    key(p, Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p->state().opacity(), 0.1);
    key(p, Qt::Key_0);
    EXPECT_DOUBLE_EQ(p->state().opacity(), 1.0);
    QGuiApplication::clipboard()->clear();
    key(p, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(400, 300));
    key(p, Qt::Key_Escape, Qt::AltModifier);
    EXPECT_TRUE(manager().panels().isEmpty());
    EXPECT_FALSE(p->isVisible());
}

TEST_F(Pins, CloseButtonAndDoubleClickClose)
{
    PinPanel *p = pin();
    p->contentView()->setHovered(true);
    ASSERT_TRUE(p->contentView()->closeButton()->isVisible());
    EXPECT_EQ(p->contentView()->closeButton()->accessibleName(), QStringLiteral("关闭贴图"));
    p->contentView()->closeButton()->click();
    EXPECT_TRUE(manager().panels().isEmpty());
    PinPanel *q = pin();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(50, 50), q->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(q->contentView(), &dbl);
    EXPECT_TRUE(manager().panels().isEmpty());
}

TEST_F(Pins, OpacitySliderStaysWithinItsRange)
{
    PinPanel *p = pin();
    p->contentView()->setHovered(true);
    ThemeSlider *slider = p->contentView()->opacitySlider();
    ASSERT_TRUE(slider);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(-50, 5), slider->mapToGlobal(QPointF(-50, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &press);
    EXPECT_DOUBLE_EQ(p->state().opacity(), 0.1);
}

TEST_F(Pins, PinFromClipboardTakesAnImageOrBeeps)
{
    auto *text = new QMimeData;
    text->setText(QStringLiteral("just text"));
    QGuiApplication::clipboard()->setMimeData(text);
    QStringList toasts;
    const auto conn = QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown,
                                       [&](const QString &t, const QString &) { toasts << t; });
    manager().pinFromClipboard();
    EXPECT_EQ(beeps, 1);
    // The bell is silent on most desktops: the toast says it.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("剪贴板中没有图片")});
    EXPECT_TRUE(manager().panels().isEmpty());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(demo(64, 32));
    auto *image = new QMimeData;
    image->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(image);
    manager().pinFromClipboard();
    QObject::disconnect(conn);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(toasts.size(), 1);
    ASSERT_EQ(manager().panels().size(), 1);
    EXPECT_EQ(manager().panels().first()->image().size(), QSize(64, 32));
}

class PinSave : public Pins {
protected:
    void SetUp() override
    {
        Pins::SetUp();
        ASSERT_TRUE(dir.isValid());
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        settings->update([&](AppSettings &s) {
            s.screenshot.saveDirectory = dir.path();
            s.screenshot.defaultFormat = ImageFormat::jpeg;
        });
        screenshots = std::make_unique<ScreenshotManager>(std::make_unique<NoEngine>(), *settings);
        screenshots->chooseSavePath = [this](const QString &folder, const QString &name, QWidget *transientFor) {
            offered << folder << name;
            askedOver = transientFor;
            return answer;
        };
        screenshots->recordHistory = [this](const QString &path, const QImage &, HistoryKind kind) {
            history << path;
            kinds << kind;
        };
        PinWindowManager::shared().captureLayer = [this] { return screenshots.get(); };
    }
    QByteArray formatOf(const QString &path) { return QImageReader(path).format(); }

    QTemporaryDir dir;
    InMemorySecretStore secrets;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ScreenshotManager> screenshots;
    QString answer;
    QWidget *askedOver = nullptr;
    QStringList offered, history;
    QList<HistoryKind> kinds;
};

TEST_F(PinSave, TheTypedNameDecidesTheEncodingAndTheHistoryGetsIt)
{
    PinPanel *p = pin();
    answer = dir.filePath(QStringLiteral("mine.png"));
    p->saveImage();
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(askedOver, p);  // the dialog belongs to the pin
    EXPECT_EQ(offered[0], dir.path());
    EXPECT_TRUE(offered[1].startsWith(QStringLiteral("Quorvel ")) && offered[1].endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(formatOf(answer), "png");
    EXPECT_EQ(history, QStringList{answer});
    EXPECT_EQ(kinds, QList<HistoryKind>{HistoryKind::plain});
    EXPECT_TRUE(toasts.isEmpty()); // no success toast

    answer = dir.filePath(QStringLiteral("plain"));
    p->saveImage();
    EXPECT_EQ(formatOf(answer + QStringLiteral(".jpg")), "jpeg");
    // Dismissed: nothing at all.
    answer.clear();
    p->saveImage();
    EXPECT_EQ(history.size(), 2);
}

TEST_F(PinSave, AFailedWriteSaysSoAndRecordsNothing)
{
    PinPanel *p = pin();
    answer = dir.filePath(QStringLiteral("missing/folder/x.png"));
    p->saveImage();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("保存失败："))) << toasts.first().toStdString();
    EXPECT_TRUE(history.isEmpty());
    EXPECT_EQ(manager().panels().size(), 1);
}

} // namespace

TEST_F(Pins, TheSaveDialogOfAPinStaysAboveThePin)
{
    PinPanel *p = pin();
    QWidget *parent = nullptr;
    bool onTop = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            parent = dialog->parentWidget();
            onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            dialog->close();
        }
    });
    EXPECT_TRUE(saveasdialog::ask(QDir::tempPath(), QStringLiteral("a.png"), ImageFormat::png, p).isEmpty());
    EXPECT_EQ(parent, p);
    EXPECT_TRUE(onTop);
}
