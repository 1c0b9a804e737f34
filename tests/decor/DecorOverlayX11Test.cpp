// The built app on the test desktop: a selection finished from the overlay's
// template picker ("靛紫渐变") and watermark picker ("公司资料"), checked in
// the saved PNG files. Button and row positions come from the same toolbar
// classes the app lays out, placed where the overlay places them.
#include "editor/AnnotationToolbarGroup.h"
#include "editor/OverlayGeometry.h"
#include "editor/toolbar/FakeToolbarSession.h"
#include "editor/toolbar/PrimaryToolStrip.h"
#include "editor/toolbar/TemplateQuickPick.h"
#include "editor/toolbar/WatermarkQuickPick.h"
#include "support/TestSupport.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeTextField.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

namespace {

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}

void xdotool(const QStringList &args) { run(QStringLiteral("xdotool"), args); }

// The whole screen as the X server shows it (the root window, other clients included).
QImage screenshot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// One app process with a home and folders of its own.
struct App
{
    QTemporaryDir dir;
    QProcess process;

    App()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        process.setProcessEnvironment(env);
        QDir().mkpath(dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (defaults.open(QIODevice::WriteOnly))
            defaults.write(R"({"quorvel.quickstart.seen": true})");
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUORVEL_BINARY_DIR "/src/app/quorvel"), {});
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
    QString log() const
    {
        QFile f(dir.filePath(QStringLiteral("xdg_state_home/Quorvel/quorvel.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool waitForLog(const QString &text, int timeoutMs = 60000) const
    {
        return testsupport::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
    QStringList savedFiles() const
    {
        QStringList out;
        static const QRegularExpression saved(QStringLiteral("Saved screenshot to (.*\\.png)"));
        for (auto it = saved.globalMatch(log()); it.hasNext();)
            out << it.next().captured(1).trimmed();
        return out;
    }
};

// Where the overlay puts the toolbar group for `selection`, and a point of
// one of its children in screen coordinates.
QPoint onScreen(AnnotationToolbarGroup &group, QWidget *child, QRectF selection)
{
    group.adjustSize();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QSizeF size = group.size();
    const QRectF bounds = QGuiApplication::primaryScreen()->geometry();
    const QPointF c = OverlayGeometry::toolbarCenter(selection, bounds, size);
    const QPoint topLeft(int(c.x() - size.width() / 2), int(c.y() - size.height() / 2));
    return topLeft + child->mapTo(&group, child->rect().center());
}

void click(QPoint p)
{
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    xdotool({"click", "1"});
}

// Ctrl+Super+A, then a drag from (400, 300) to (800, 600).
::testing::AssertionResult selectArea(const App &app, int captures)
{
    xdotool({"key", "ctrl+super+a"});
    if (!testsupport::waitUntil([&] { return app.log().count(QStringLiteral("Hotkey triggered: capture")) >= captures; }, 30000))
        return ::testing::AssertionFailure() << "capture key not seen\n" << app.log().toStdString();
    // The overlay is up when the frozen screen is shown dimmed.
    if (!testsupport::waitUntil([] { return qGray(screenshot().pixel(200, 900)) < 200; }, 30000))
        return ::testing::AssertionFailure() << "no overlay\n" << app.log().toStdString();
    xdotool({"mousemove", "400", "300", "mousedown", "1"});
    xdotool({"mousemove", "600", "450"});
    xdotool({"mousemove", "800", "600", "mouseup", "1"});
    return ::testing::AssertionSuccess();
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(DecorOverlayEndToEnd, TemplateAndWatermarkPickersFinishTheSelection)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // A white desktop, so the watermark's faint ink shows in the capture.
    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(palette);
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    ASSERT_TRUE(testsupport::waitUntil([] { return screenshot().pixelColor(600, 450) == QColor(Qt::white); }, 30000));

    App app;
    ASSERT_TRUE(app.waitForLog(QStringLiteral("AppState bootstrap complete"))) << app.log().toStdString();
    const QRectF selection(400, 300, 400, 300);

    // The app's toolbar, rebuilt here from the same classes and library.
    FakeToolbarSession session;
    AnnotationToolbarGroup group(&session, [] {}, [] { return false; });
    // Laid out and polished like the app's, never mapped.
    group.setAttribute(Qt::WA_DontShowOnScreen);
    group.show();
    const QPoint templateButton =
        onScreen(group, group.toolStrip()->buttonWithIcon(QStringLiteral("rectangle.split.2x1")), selection);
    const QPoint watermarkButton = onScreen(group, group.toolStrip()->buttonWithIcon(QStringLiteral("drop")), selection);

    // --- the template picker ---
    ASSERT_TRUE(selectArea(app, 1));
    click(templateButton);
    session.m_templates = TemplateModel::classicPresets() + TemplateModel::beautifyPresets();
    session.setTemplatePickerVisible(true);
    ASSERT_TRUE(group.templatePick());
    TemplateSwatchButton *indigo = group.templatePick()->swatches().first();
    ASSERT_EQ(indigo->templ().name, QStringLiteral("靛紫渐变"));
    const QPoint swatch = onScreen(group, indigo, selection);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QColor c = screenshot().pixelColor(swatch);
        return c.blue() > 200 && c.blue() > c.red() + 40;
    }, 30000)) << "the template picker did not open";
    click(swatch);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.savedFiles().size() == 1; }, 40000)) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("Template rendered: 靛紫渐变")));
    const QImage framed(app.savedFiles().at(0));
    ASSERT_FALSE(framed.isNull());
    EXPECT_NEAR(framed.width() - 96, 400, 1);
    EXPECT_NEAR(framed.height() - 96, 300, 1);
    EXPECT_TRUE(near(framed.pixelColor(0, 0), QColor(0x63, 0x66, 0xF1), 2)) << framed.pixelColor(0, 0).name().toStdString();
    EXPECT_EQ(framed.pixelColor(framed.width() / 2, framed.height() / 2), QColor(Qt::white));

    // --- the watermark picker ---
    session.setTemplatePickerVisible(false);
    ASSERT_TRUE(selectArea(app, 2));
    click(watermarkButton);
    session.m_watermarks = WatermarkModel::presets();
    session.setWatermarkPickerVisible(true);
    ASSERT_TRUE(group.watermarkPick());
    WatermarkQuickPickRow *company = group.watermarkPick()->rows().at(2);
    ASSERT_EQ(company->watermark().name, QStringLiteral("公司资料"));
    const QPoint row = onScreen(group, company, selection);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qGray(screenshot().pixel(watermarkButton + QPoint(0, 60))) < 80; },
                                       30000))
        << "the watermark picker did not open";
    click(row);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.savedFiles().size() == 2; }, 40000)) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("Watermark applied: 公司资料")));
    const QImage marked(app.savedFiles().at(1));
    ASSERT_FALSE(marked.isNull());
    EXPECT_NEAR(marked.width(), 400, 1);
    EXPECT_NEAR(marked.height(), 300, 1);
    int quadrant[4] = {};
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (qGray(marked.pixel(x, y)) < 245)
                ++quadrant[(x >= marked.width() / 2) + 2 * (y >= marked.height() / 2)];
    for (int q : quadrant)
        EXPECT_GT(q, 30);

    // --- a one-off watermark typed into the picker ---
    session.setWatermarkPickerVisible(false);
    session.m_defaultWatermark = WatermarkModel::presets().at(1); // the app's default: its text is prefilled
    ASSERT_TRUE(selectArea(app, 3));
    click(watermarkButton);
    session.setWatermarkPickerVisible(true);
    ASSERT_TRUE(group.watermarkPick());
    const QPoint field = onScreen(group, group.watermarkPick()->textField(), selection);
    const QPoint apply = onScreen(group, group.watermarkPick()->applyButton(), selection);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qGray(screenshot().pixel(watermarkButton + QPoint(0, 60))) < 80; },
                                       30000));
    click(field);
    // Letters that are overlay keys elsewhere (C applies the default watermark) go to the field.
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "--delay", "30", "  CBD  "});
    click(apply);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.savedFiles().size() == 3; }, 40000)) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains(QStringLiteral("Watermark applied: 临时水印")));
    EXPECT_FALSE(app.log().contains(QStringLiteral("Watermark applied: 原创作品")));
    const QImage typed(app.savedFiles().at(2));
    ASSERT_FALSE(typed.isNull());
    int ink = 0;
    for (int y = 0; y < typed.height(); ++y)
        for (int x = 0; x < typed.width(); ++x)
            ink += qGray(typed.pixel(x, y)) < 245;
    EXPECT_GT(ink, 100);
}
