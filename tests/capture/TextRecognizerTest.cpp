// Tesseract through the one serial worker, on rendered text.
#include "ocr/TextRecognizer.h"
#include "support/TestSupport.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage renderText(const QStringList &lines, int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    QImage img(pixelSize * 14, pixelSize * (2 * lines.size() + 2), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(pixelSize, pixelSize * (2 * i + 2), lines[i]);
    return img;
}

ocr::TextRecognition recognize(const QImage &image)
{
    std::optional<ocr::TextRecognition> out;
    QObject context;
    ocr::TextRecognizer::shared().recognize(image, &context, [&](const ocr::TextRecognition &r) { out = r; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.has_value(); }, 45000));
    return out.value_or(ocr::TextRecognition{});
}

TEST(TextRecognizer, ReadsLatinAndChineseLinesJoinedBySpaces)
{
    const auto result = recognize(renderText({QStringLiteral("Hello"), QStringLiteral("世界")}, 32));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(result.lines[1].text, QStringLiteral("世界"));
    EXPECT_EQ(result.joinedText(), QStringLiteral("Hello 世界"));
    // Boxes are in the caller's pixels, also when the image was enlarged.
    EXPECT_GT(result.lines[0].box.top(), 20);
    EXPECT_LT(result.lines[0].box.bottom(), 80);
}

TEST(TextRecognizer, SmallKanaAreReadAfterEnlarging)
{
    const auto result = recognize(renderText({QStringLiteral("スクリーンショット")}, 14));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.joinedText(), QStringLiteral("スクリーンショット"));
}

TEST(TextRecognizer, BlankAndTinyImagesGiveNoTextWithoutFailing)
{
    QImage blank(300, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto a = recognize(blank);
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.joinedText().isEmpty());
    const auto b = recognize(QImage(1, 1, QImage::Format_RGB32));
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.lines.isEmpty());
}

TEST(TextRecognizer, RequestsAreAnsweredInOrderAndDroppedForAGoneContext)
{
    const QImage text = renderText({QStringLiteral("Order")}, 28);
    QList<int> answered;
    QObject keeper;
    auto gone = std::make_unique<QObject>();
    bool goneCalled = false;
    auto &recognizer = ocr::TextRecognizer::shared();
    recognizer.recognize(text, &keeper, [&](const ocr::TextRecognition &) { answered << 1; });
    recognizer.recognize(text, gone.get(), [&](const ocr::TextRecognition &) { goneCalled = true; });
    recognizer.recognize(text, &keeper, [&](const ocr::TextRecognition &) { answered << 3; });
    gone.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered.size() == 2 && recognizer.pendingCount() == 0; }, 45000));
    EXPECT_EQ(answered, (QList<int>{1, 3}));
    EXPECT_FALSE(goneCalled);
}

TEST(TextRecognizer, TidyLineDropsSpacesOnlyBetweenChineseOrJapaneseCharacters)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("世 界"), QStringLiteral("世界")},
        {QStringLiteral("  Hello   world "), QStringLiteral("Hello world")},
        {QStringLiteral("截图 tool 工具"), QStringLiteral("截图 tool 工具")},
        {QStringLiteral("ス ク リ ー ン"), QStringLiteral("スクリーン")},
        {QStringLiteral("안녕 하세요"), QStringLiteral("안녕 하세요")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ocr::TextRecognizer::tidyLine(in), out) << in.toStdString();
}

} // namespace

TEST(TextRecognizer, TheEngineIsUnloadedWhenIdleAndComesBackOnTheNextRequest)
{
    ocr::TextRecognizer &recognizer = ocr::TextRecognizer::shared();
    recognizer.setIdleUnloadMs(300);
    const auto first = recognize(renderText({QStringLiteral("Hello")}, 32));
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !recognizer.engineLoaded(); }, 10000))
        << "the engine stayed loaded after the idle time";
    // Loaded again on demand, with the same result.
    const auto again = recognize(renderText({QStringLiteral("Hello")}, 32));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.joinedText(), QStringLiteral("Hello"));
    recognizer.setIdleUnloadMs(60000);
}
