#include <gtest/gtest.h>

#include "core/AITypes.h"
#include "core/AppSettings.h"
#include "core/CaptureTypes.h"

TEST(CaptureTypes, ModesRoundTripAndRejectOtherSpellings)
{
    ASSERT_EQ(allCaptureModes().size(), 5);
    EXPECT_EQ(allCaptureModes().first(), CaptureMode::area);
    EXPECT_EQ(allCaptureModes().last(), CaptureMode::recording);
    for (CaptureMode m : allCaptureModes())
        EXPECT_EQ(captureModeFromRaw(rawValue(m)), m);
    EXPECT_EQ(captureModeFromRaw(QStringLiteral("fullScreen")), CaptureMode::fullScreen);
    EXPECT_FALSE(captureModeFromRaw(QStringLiteral("fullscreen")).has_value());
    EXPECT_EQ(displayName(CaptureMode::recording), QStringLiteral("录制 GIF / 视频"));
}

TEST(CaptureTypes, FormatsKeepTheirStoredNames)
{
    ASSERT_EQ(allImageFormats().size(), 3);
    EXPECT_EQ(allImageFormats().first(), ImageFormat::png);
    EXPECT_EQ(rawValue(ImageFormat::jpeg), QStringLiteral("jpeg")); // never the "jpg" extension
    EXPECT_FALSE(imageFormatFromRaw(QStringLiteral("jpg")).has_value());
}

TEST(CaptureTypes, ErrorMessages)
{
    EXPECT_EQ(CaptureError::notImplemented(CaptureMode::window).userMessage(), QStringLiteral("窗口截图 尚未实现"));
    EXPECT_EQ(CaptureError::captureFailed(QString()).userMessage(), QStringLiteral("屏幕捕获失败："));
    EXPECT_EQ(CaptureError::captureFailed(QStringLiteral("x")).userMessage(), QStringLiteral("屏幕捕获失败：x"));
    EXPECT_EQ(CaptureError::displayNotFound().userMessage(), QStringLiteral("未找到可用显示器"));
    EXPECT_EQ(CaptureError::imageEncodingFailed().userMessage(), QStringLiteral("图片编码失败"));
}

TEST(StoredEnumerations, CaseOrderAndExactMatching)
{
    EXPECT_EQ(allAIProviders(), (QList<AIProvider>{AIProvider::none, AIProvider::openAI, AIProvider::claude, AIProvider::custom}));
    EXPECT_EQ(aiProviderFromRaw(QStringLiteral("openAI")), AIProvider::openAI);
    EXPECT_FALSE(aiProviderFromRaw(QStringLiteral("openai")).has_value());
    EXPECT_EQ(allTranslationEngines().first(), TranslationEngine::system);
    EXPECT_EQ(allAutoTranslateModes(), (QList<AutoTranslateMode>{AutoTranslateMode::off, AutoTranslateMode::machine, AutoTranslateMode::ai}));
    EXPECT_EQ(title(AutoTranslateMode::off), QStringLiteral("关"));
    EXPECT_EQ(title(AutoTranslateMode::machine), QStringLiteral("机翻"));
    EXPECT_EQ(title(AutoTranslateMode::ai), QStringLiteral("AI"));
    EXPECT_EQ(allRecordingQualities().size(), 3);
    EXPECT_EQ(recordingFormatFromRaw(QStringLiteral("gif")), RecordingFormat::gif);
    EXPECT_FALSE(recordingFormatFromRaw(QStringLiteral("webm")).has_value());
}
