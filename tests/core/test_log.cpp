#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "core/Log.h"

TEST(Log, CategoriesLiveUnderTheBundleIdentifier)
{
    EXPECT_STREQ(lcApp().categoryName(), "com.quorvel.Quorvel.App");
    EXPECT_STREQ(lcCapture().categoryName(), "com.quorvel.Quorvel.Capture");
    EXPECT_STREQ(lcHotkey().categoryName(), "com.quorvel.Quorvel.Hotkey");
    EXPECT_STREQ(lcAI().categoryName(), "com.quorvel.Quorvel.AI");
    EXPECT_STREQ(lcSettings().categoryName(), "com.quorvel.Quorvel.Settings");
    EXPECT_STREQ(lcTemplate().categoryName(), "com.quorvel.Quorvel.Template");
    EXPECT_STREQ(lcWatermark().categoryName(), "com.quorvel.Quorvel.Watermark");
}

TEST(Log, LinesGoToTheStateFolder)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    Log::install();
    EXPECT_EQ(Log::logFilePath(), dir.path() + QStringLiteral("/xdg_state_home/Quorvel/quorvel.log"));
    qCInfo(lcCapture).noquote() << "Saved screenshot to /tmp/截图.png";
    qCCritical(lcSettings).noquote() << "Settings persist failed: x";
    qInstallMessageHandler(nullptr);
    QFile f(Log::logFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("info [Capture] Saved screenshot to /tmp/截图.png\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("error [Settings] Settings persist failed: x\n")));
}

#include "core/StderrLine.h"
#include <fcntl.h>
#include <unistd.h>

// The harness's result lines: prefix, message and newline leave in one write,
// so a reader on a pipe gets a whole line in one read.
TEST(StderrLine, OneWholeUtf8LinePerCall)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    writeStderrLine(QStringLiteral("snapped=400 × 240 px"), QStringLiteral("RULER: "));
    writeStderrLine(QStringLiteral("done"));
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buf[256];
    const ssize_t first = ::read(fds[0], buf, sizeof buf);
    ASSERT_GT(first, 0);
    QByteArray all(buf, int(first));
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        all.append(buf, int(n));
    ::close(fds[0]);
    EXPECT_EQ(QString::fromUtf8(all), QStringLiteral("RULER: snapped=400 × 240 px\ndone\n"));
}
