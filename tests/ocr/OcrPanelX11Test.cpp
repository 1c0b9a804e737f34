// The built app on the test desktop: an area selected over known text and
// recognised with the overlay strip's OCR button opens the result panel with the text, puts it
// on the clipboard, and the panel closes on a click outside it but not on one
// inside. (The text-recognition self-tests are run by scripts/harness-check.sh.)
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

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

// One app process with a home and folders of its own.
struct App {
    QTemporaryDir dir;
    QProcess process;
    explicit App(const QMap<QString, QString> &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        const QString home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        QDir().mkpath(dir.filePath(QStringLiteral("xdg_config_home/Quorvel")));
        QFile defaults(dir.filePath(QStringLiteral("xdg_config_home/Quorvel/defaults.json")));
        if (defaults.open(QIODevice::WriteOnly))
            defaults.write(R"({"quorvel.quickstart.seen": true})");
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
    bool waitForLog(const QString &text, int timeoutMs = 20000) const
    {
        return testsupport::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
};

QRect geometryOf(const QString &window)
{
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), window});
    const QString position = out.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
    const QString size = out.section(QStringLiteral("Geometry: "), 1).trimmed();
    return QRect(position.section(QLatin1Char(','), 0, 0).toInt(), position.section(QLatin1Char(','), 1, 1).toInt(),
                 size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1, 1).toInt());
}

// The panel's window: the app's largest visible window of that title (Qt
// gives small helper windows the same one).
QString visiblePanel(qint64 pid)
{
    const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(pid), QStringLiteral("--name"), QStringLiteral("^OCR 识别$")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString best;
    int bestWidth = 100;
    for (const QString &id : ids) {
        const int width = geometryOf(id).width();
        if (width > bestWidth) {
            best = id;
            bestWidth = width;
        }
    }
    return best;
}

TEST(OcrPanelX11, OverlaySelectionIsRecognisedCopiedAndTheOutsideClickCloses)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    // Known text in a window of the test process, above everything.
    QWidget page(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    page.setPalette(pal);
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    for (const QString &line : {QStringLiteral("Panel test line 2026"), QStringLiteral("第二行识别")}) {
        auto *label = new QLabel(line, &page);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(30);
        label->setFont(font);
        layout->addWidget(label);
    }
    page.setGeometry(200, 300, 520, 140);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The accessibility bus, before the app starts, so its controls are on it.
    QProcess a11yBus;
    a11yBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    ASSERT_TRUE(a11yBus.waitForStarted());
    auto stopBus = qScopeGuard([&] {
        a11yBus.terminate();
        if (!a11yBus.waitForFinished(3000))
            a11yBus.kill();
    });
    QThread::msleep(500);
    App app({{QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1")}});
    ASSERT_TRUE(app.waitForLog(QStringLiteral("bootstrap complete"))) << app.log().toStdString();
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("/dev/null")});

    // The overlay over everything, then a drag around the page.
    bool overlay = false;
    for (int attempt = 0; attempt < 5 && !overlay; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
        overlay = testsupport::waitUntil([&] {
            return app.log().count(QStringLiteral("Hotkey triggered: capture")) > attempt;
        }, 3000);
    }
    ASSERT_TRUE(overlay) << app.log().toStdString();
    QThread::msleep(800); // the overlay maps and takes the keyboard
    xdotool({QStringLiteral("mousemove"), QStringLiteral("195"), QStringLiteral("295"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("450"), QStringLiteral("370"),
             QStringLiteral("mousemove"), QStringLiteral("725"), QStringLiteral("445"), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    // The strip's OCR button, found through the accessibility bus by its tooltip.
    QString centre;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        centre = run(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(OCR_TEST_DIR "/atspi_button_center.py"),
                      QStringLiteral("OCR 识别（翻译 / 复制）")});
        return !centre.isEmpty();
    }, 15000)) << app.log().toStdString();
    const QStringList xy = centre.split(QLatin1Char(' '));
    ASSERT_EQ(xy.size(), 2);
    xdotool({QStringLiteral("mousemove"), xy[0], xy[1], QStringLiteral("click"), QStringLiteral("1")});

    ASSERT_TRUE(app.waitForLog(QStringLiteral("AI result panel presented"))) << app.log().toStdString();
    QString clip;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        clip = run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
        return clip.contains(QStringLiteral("Panel test line 2026"));
    }, 30000)) << clip.toStdString();
    EXPECT_EQ(clip, QStringLiteral("Panel test line 2026\n第二行识别"));

    QString panel;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(panel = visiblePanel(app.process.processId())).isEmpty(); }, 10000));
    const QRect frame = geometryOf(panel);
    ASSERT_GT(frame.width(), 300);
    // On every virtual desktop (openbox answers the sticky request with the
    // "all desktops" number).
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), panel, QStringLiteral("_NET_WM_DESKTOP")})
            .contains(QStringLiteral("= 4294967295"));
    }, 5000));

    // Inside (on the card's header): the panel stays.
    const QPoint inside = frame.topLeft() + QPoint(frame.width() / 2, 30);
    xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(1000);
    EXPECT_FALSE(visiblePanel(app.process.processId()).isEmpty());

    // Outside, on the page of the test process: the panel closes.
    page.move(20, 900);
    QThread::msleep(200);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("60"), QStringLiteral("940"), QStringLiteral("click"),
             QStringLiteral("1")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return visiblePanel(app.process.processId()).isEmpty(); }, 10000))
        << app.log().toStdString();
}

} // namespace
