// Links of the "quorvel" scheme, opened files and the launch route.
#include "app/DeepLinks.h"
#include "app/LaunchRoute.h"
#include "app/OpenedImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace deeplinks;
using Kind = OpenCommand::Kind;

namespace {

OpenCommand capture(const QString &mode, const QString &source = {})
{
    return {Kind::captureLink, mode, {}, source};
}
OpenCommand open(const QString &path, const QString &source = {})
{
    return {Kind::openImage, {}, path, source};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(DeepLinks, LinkToCommandTable)
{
    struct Case {
        QString item;
        QList<OpenCommand> expected;
    };
    const QList<Case> cases = {
        {"quorvel://capture", {capture("region")}},
        {"quorvel://capture?mode=scroll&x-source=Notes", {capture("scroll", "Notes")}},
        {"quorvel://capture?mode=", {capture("region")}},
        {"quorvel://capture?mode", {capture("region")}},
        {"quorvel://capture?mode=ocr&mode=scroll", {capture("ocr")}},            // first item counts
        {"quorvel://capture?mode=Region", {capture("Region")}},                  // mapped to nothing later
        {"quorvel://capture/?x-source=My%20App", {capture("region", "My App")}},
        {"quorvel://capture?x-source=a+b", {capture("region", "a+b")}},          // "+" is not a space
        {"quorvel://Capture?mode=scroll", {}},                                   // host compared exactly
        {"QUORVEL://capture", {}},                                               // scheme compared exactly
        {"quorvel:capture", {}},                                                 // no host
        {"quorvel://", {}},
        {"quorvel://other?mode=region", {}},
        {"https://example.com/capture", {}},
        {"quorvel://edit?path=/tmp/a%20b.png&x-source=Finder", {open("/tmp/a b.png", "Finder")}},
        {"quorvel://edit", {open("")}},
        {"quorvel://edit?path=", {open("")}},
        {"quorvel://edit?path=file:///tmp/x.png", {open("file:///tmp/x.png")}},
        {"/home/u/pic.png", {open("/home/u/pic.png")}},
        {"file:///home/u/my%20pic.png", {open("/home/u/my pic.png")}},
        {"file://localhost/tmp/p.png", {open("/tmp/p.png")}},
        {"file://elsewhere.example/tmp/p.png", {open("file://elsewhere.example/tmp/p.png")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandsForOpenedItems({c.item}), c.expected) << c.item.toStdString();
}

TEST(DeepLinks, FilesComeBeforeLinksInOrder)
{
    const QStringList items = {"quorvel://capture?mode=delayed", "/a.png", "quorvel://edit?path=/b.png",
                               "file:///c.png", "mailto:x@y"};
    const QList<OpenCommand> expected = {open("/a.png"), open("/c.png"), capture("delayed"), open("/b.png")};
    EXPECT_EQ(commandsForOpenedItems(items), expected);
}

TEST(DeepLinks, CaptureModeToAction)
{
    const QList<std::pair<QString, std::optional<QString>>> table = {
        {"region", "capture"},         {"", "capture"},           {"scroll", "scrollingCapture"},
        {"delayed", "delayedCapture"}, {"record", "recordArea"}, {"ocr", "captureWithAI"},
        {"Region", std::nullopt},      {"SCROLL", std::nullopt}, {"window", std::nullopt},
        {" region", std::nullopt},
    };
    for (const auto &[mode, action] : table)
        EXPECT_EQ(captureLinkActionRaw(mode), action) << mode.toStdString();
    EXPECT_EQ(captureLinkReportedAction(""), "capture:region");
    EXPECT_EQ(captureLinkReportedAction("scroll"), "capture:scroll");
}

TEST(DeepLinks, ResolveImageFileURLTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    writeFile(base + "/a b.png", "x");
    writeFile(base + "/plain.png", "x");
    writeFile(base + "/100%.png", "x");

    struct Case {
        QString text;
        std::optional<QString> path;  // expected local path, or nothing
    };
    const QList<Case> cases = {
        {"", std::nullopt},
        {"   \n", std::nullopt},
        {"relative/pic.png", std::nullopt},
        {"./pic.png", std::nullopt},
        {"~/pic.png", std::nullopt},
        {"  " + base + "/plain.png\n", base + "/plain.png"},
        {"file://" + base + "/a%20b.png", base + "/a b.png"},
        {"FILE://" + base + "/a%20b.png", base + "/a b.png"},
        {"file://localhost" + base + "/plain.png", base + "/plain.png"},
        {"file://fileserver.example" + base + "/plain.png", std::nullopt},
        {base + "/a%20b.png", base + "/a b.png"},          // decoded only because the raw name is missing
        {base + "/100%.png", base + "/100%.png"},          // exists as written
        {base + "/missing.png", base + "/missing.png"},    // unchanged; the reader then reports it
        {"file:relative.png", std::nullopt},
        {"http://example.com/a.png", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto url = resolveImageFileURL(c.text);
        ASSERT_EQ(url.has_value(), c.path.has_value()) << c.text.toStdString();
        if (url) {
            EXPECT_TRUE(url->isLocalFile());
            EXPECT_EQ(url->toLocalFile(), *c.path) << c.text.toStdString();
        }
    }
}

TEST(DeepLinks, ArgumentsBecomeAbsoluteItems)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/weird:name.png", "x");
    const QStringList items = openItemsFromArguments(
        {"pic.png", "../up.png", "/abs.png", "quorvel://capture", "file:///f.png", "weird:name.png", ""}, dir.path());
    const QString parent = QFileInfo(dir.path()).absolutePath();
    EXPECT_EQ(items, (QStringList{dir.path() + "/pic.png", parent + "/up.png", "/abs.png", "quorvel://capture",
                                  "file:///f.png", dir.path() + "/weird:name.png"}));
}

TEST(OpenedImage, ChecksAndDecoding)
{
    QTemporaryDir dir;
    const QString png = dir.path() + "/shot.png";
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    writeFile(dir.path() + "/notes.txt", "just some text\n");
    writeFile(dir.path() + "/fake.png", "not an image at all");
    const QString fifo = dir.path() + "/pipe.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir("folder.png");

    const auto ok = loadImageForEditor("file://" + png);
    ASSERT_TRUE(ok.hasValue());
    EXPECT_EQ(ok->size(), QSize(7, 5));
    EXPECT_EQ(QColor(ok->pixel(3, 2)), QColor(Qt::red));

    using K = OpenImageError::Kind;
    const QList<std::pair<QString, K>> failures = {
        {"", K::invalidPath},
        {"shot.png", K::invalidPath},
        {dir.path() + "/missing.png", K::unreadable},
        {dir.path() + "/notes.txt", K::undecodable},
        {dir.path() + "/fake.png", K::undecodable},
        {fifo, K::undecodable},               // never opened: reading would block
        {dir.path() + "/folder.png", K::undecodable},
    };
    for (const auto &[path, kind] : failures) {
        const auto r = loadImageForEditor(path);
        ASSERT_FALSE(r.hasValue()) << path.toStdString();
        EXPECT_EQ(r.error().kind, kind) << path.toStdString();
    }
    EXPECT_EQ(OpenImageError{K::invalidPath}.userMessage(), QStringLiteral("图片路径无效，无法打开"));
    EXPECT_EQ(OpenImageError{K::unreadable}.userMessage(),
              QStringLiteral("无法读取这个文件，可能已被移动或未授予访问权限"));
    EXPECT_EQ(OpenImageError{K::undecodable}.userMessage(), QStringLiteral("无法打开这张图片"));

    if (::geteuid() != 0) {  // root reads everything
        const QString locked = dir.path() + "/locked.png";
        ASSERT_TRUE(img.save(locked));
        ::chmod(QFile::encodeName(locked).constData(), 0);
        const auto r = loadImageForEditor(locked);
        ASSERT_FALSE(r.hasValue());
        EXPECT_EQ(r.error().kind, K::unreadable);
    }
}

TEST(OpenedImage, RefusesImagesBeyondTheAllocationLimit)
{
    // A tiny PNG whose header claims 40000 × 40000 pixels (6.4 GB decoded).
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::black);
    QByteArray bytes;
    {
        QTemporaryDir dir;
        const QString p = dir.path() + "/s.png";
        small.save(p);
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll();
    }
    // IHDR width and height live at offsets 16 and 20 (big-endian).
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, 40000);
    put(20, 40000);
    QTemporaryDir dir;
    writeFile(dir.path() + "/huge.png", bytes);
    const auto r = loadImageForEditor(dir.path() + "/huge.png");
    ASSERT_FALSE(r.hasValue());
    EXPECT_EQ(r.error().kind, OpenImageError::Kind::undecodable);
}

TEST(LaunchRoute, RouteTable)
{
    using R = launchroute::Route;
    using RK = R::Kind;
    const QList<std::pair<std::optional<QString>, R>> table = {
        {std::nullopt, {RK::firstRunCheck, {}}},
        {QString("permission"), {RK::permission, {}}},
        {QString("quickstart"), {RK::quickstart, {}}},
        {QString("settings"), {RK::settings, {}}},
        {QString("settings:history"), {RK::settings, "history"}},
        {QString("settings:nonsense"), {RK::settings, "nonsense"}},
        {QString("settings:"), {RK::settings, ""}},
        {QString("Settings"), {RK::firstRunCheck, {}}},
        {QString("Permission"), {RK::firstRunCheck, {}}},
        {QString(""), {RK::firstRunCheck, {}}},
    };
    for (const auto &[text, route] : table)
        EXPECT_EQ(launchroute::parseRoute(text), route) << text.value_or("<none>").toStdString();

}
