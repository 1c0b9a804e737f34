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
