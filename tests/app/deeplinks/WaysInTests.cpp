// What links, opened files and the launch route make the app do, with the
// application state replaced by a recorder.
#include "app/WaysIn.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Recorder {
    QStringList events;
    bool canCapture = true;
    bool seen = false;

    WaysIn make()
    {
        WaysIn::Target t;
        t.perform = [this](HotkeyAction a) { events << "perform " + rawValue(a); };
        t.reportInvocation = [this](const QString &s, const QString &a) { events << "report " + s + " " + a; };
        t.openInEditor = [this](const QImage &img, QScreen *) {
            events << QStringLiteral("editor %1x%2").arg(img.width()).arg(img.height());
        };
        t.screenUnderMouse = [] { return QGuiApplication::primaryScreen(); };
        t.showErrorToast = [this](const QString &text) { events << "toast " + text; };
        t.openSettings = [this](std::optional<SettingsSection> s) {
            events << "settings " + (s ? rawValue(*s) : QStringLiteral("-"));
        };
        t.canCapture = [this] { return canCapture; };
        t.showPermissionOnboarding = [this](bool preview) { events << QStringLiteral("permission %1").arg(preview); };
        t.showQuickStart = [this](bool mark) { events << QStringLiteral("quickstart %1").arg(mark); };
        t.quickStartSeen = [this] {
            events << "read seen";
            return seen;
        };
        t.showAlreadyRunning = [this] { events << "already running"; };
        return WaysIn(t);
    }
};

} // namespace

TEST(WaysIn, CaptureLinks)
{
    const QList<std::pair<QString, QStringList>> table = {
        {"quorvel://capture", {"perform capture", "report  capture:region"}},
        {"quorvel://capture?mode=scroll&x-source=Notes", {"perform scrollingCapture", "report Notes capture:scroll"}},
        {"quorvel://capture?mode=", {"perform capture", "report  capture:region"}},
        {"quorvel://capture?mode=delayed", {"perform delayedCapture", "report  capture:delayed"}},
        {"quorvel://capture?mode=record", {"perform recordArea", "report  capture:record"}},
        {"quorvel://capture?mode=ocr&x-source=X", {"perform captureWithAI", "report X capture:ocr"}},
        {"quorvel://capture?mode=Region&x-source=X", {}},
        {"quorvel://capture?mode=$(reboot)", {}},
        {"quorvel://shell?cmd=ls", {}},
    };
    for (const auto &[link, expected] : table) {
        Recorder r;
        r.make().handleOpenedURLs({link});
        EXPECT_EQ(r.events, expected) << link.toStdString();
    }
}

TEST(WaysIn, EditLinksAndOpenedFiles)
{
    QTemporaryDir dir;
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.path() + "/my shot.png"));
    QFile text(dir.path() + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello\n");
    text.close();
    const QString encoded = "file://" + dir.path() + "/my%20shot.png";

    const QList<std::pair<QStringList, QStringList>> table = {
        {{"quorvel://edit?path=" + QUrl::toPercentEncoding(encoded) + "&x-source=Finder"},
         {"editor 30x20", "report Finder edit"}},
        {{"quorvel://edit?path=" + dir.path() + "/notes.txt"}, {"toast 无法打开这张图片"}},
        {{"quorvel://edit"}, {"toast 图片路径无效，无法打开"}},
        {{"quorvel://edit?path=shot.png"}, {"toast 图片路径无效，无法打开"}},
        {{"quorvel://edit?path=/nonexistent/x.png"}, {"toast 无法读取这个文件，可能已被移动或未授予访问权限"}},
        // A file opened with the app reports nothing (its source is empty).
        {{dir.path() + "/my shot.png"}, {"editor 30x20", "report  edit"}},
        // Files before links, whatever the order given.
        {{"quorvel://capture?mode=scroll", encoded}, {"editor 30x20", "report  edit", "perform scrollingCapture",
                                                      "report  capture:scroll"}},
    };
    for (const auto &[items, expected] : table) {
        Recorder r;
        r.make().handleOpenedURLs(items);
        EXPECT_EQ(r.events, expected) << items.join(' ').toStdString();
    }
}

TEST(WaysIn, LaunchRoute)
{
    struct Case {
        std::optional<QString> route;
        bool canCapture;
        bool seen;
        QStringList expected;
    };
    const QList<Case> table = {
        {std::nullopt, true, false, {"read seen", "quickstart 1"}},
        {std::nullopt, true, true, {"read seen"}},
        {std::nullopt, false, false, {"permission 0"}},  // the flag is not even read
        {QString("permission"), true, true, {"permission 1"}},
        {QString("quickstart"), true, true, {"quickstart 0"}},
        {QString("settings"), true, true, {"settings -"}},
        {QString("settings:history"), true, true, {"settings history"}},
        {QString("settings:nope"), true, true, {"settings -"}},
        {QString("Settings"), true, false, {"read seen", "quickstart 1"}},
    };
    for (const Case &c : table) {
        Recorder r;
        r.canCapture = c.canCapture;
        r.seen = c.seen;
        r.make().routeLaunch(c.route);
        EXPECT_EQ(r.events, c.expected) << c.route.value_or("<none>").toStdString();
    }
}

TEST(WaysIn, SecondStartWithNothingToOpenSaysWeRun)
{
    Recorder r;
    r.make().handleOpenedURLs({});
    EXPECT_EQ(r.events, QStringList{"already running"});
}
