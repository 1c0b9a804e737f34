// A copied capture on the test desktop's clipboard: another program pastes
// the same pixels before and after the app swaps them for their PNG form,
// the app then holds only that form, and a later copy by someone else is
// never overwritten by the swap. Pinning from the clipboard takes the
// app's own copy in either form.
#include "capture/ClipboardImage.h"

#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs xclip on the clipboard while this process keeps serving it.
QByteArray xclip(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + args);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000));
    return p.readAllStandardOutput();
}

QImage pasted()
{
    return QImage::fromData(xclip({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")}), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

QImage capture()
{
    QImage image(1280, 720, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 251));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(40, 60, QStringLiteral("user@host:~$ ls ~/Pictures"));
    return image;
}

bool holdsOnlyPng()
{
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    return held && held->formats() == QStringList{QStringLiteral("image/png")};
}

TEST(ClipboardImageX11, PastesTheSamePixelsBeforeAndAfterThePngFormTakesOver)
{
    const QImage image = capture();
    ClipboardImage::copy(image);
    EXPECT_EQ(pasted(), image);
    // What pinning from the clipboard takes: our own copy, pixels or PNG.
    ASSERT_TRUE(ClipboardImage::current());
    EXPECT_EQ(ClipboardImage::current()->convertToFormat(QImage::Format_RGB32), image);
    ASSERT_TRUE(testsupport::waitUntil(holdsOnlyPng, ClipboardImage::compactAfterMs + 15000));
    // What the app still holds is the encoded picture, not its pixels.
    EXPECT_LT(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")).size(),
              image.sizeInBytes() / 4);
    EXPECT_TRUE(xclip({QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")}).contains("image/png"));
    EXPECT_EQ(pasted(), image);
    ASSERT_TRUE(ClipboardImage::current());
    EXPECT_EQ(ClipboardImage::current()->convertToFormat(QImage::Format_RGB32), image);
}

TEST(ClipboardImageX11, ACopyMadeMeanwhileBySomeoneElseStays)
{
    ClipboardImage::copy(capture());
    // xclip keeps serving its text in the background until it loses the clipboard.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-quiet")});
    owner.write("copied later");
    owner.closeWriteChannel();
    ASSERT_TRUE(testsupport::waitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000));
    testsupport::waitUntil([] { return false; }, ClipboardImage::compactAfterMs + 2000);
    EXPECT_EQ(xclip({QStringLiteral("-o")}), QByteArray("copied later"));
    EXPECT_FALSE(ClipboardImage::current()); // text is no picture
    owner.kill();
    owner.waitForFinished();
}

} // namespace
