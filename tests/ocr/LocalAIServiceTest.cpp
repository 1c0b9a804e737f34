// Real recognition with the installed Tesseract data: known lines rendered
// with the Noto CJK fonts are read back line by line through the service the
// result panel uses.
#include "ocr/LocalAIService.h"
#include "ocr/TextRecognizer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage render(const QStringList &lines, const QString &family, int pixelSize, QColor ink = Qt::black,
              QColor page = Qt::white)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = pixelSize * 2;
    QImage img(width + 2 * pixelSize, lineHeight * int(lines.size()) + pixelSize, QImage::Format_RGB32);
    img.fill(page);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(ink);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(pixelSize, pixelSize + lineHeight * i + metrics.ascent(), lines[i]);
    return img;
}

// Runs the service's coroutine to its end on this thread.
Expected<QString, RecognitionError> recognize(LocalAIService &service, const QImage &image)
{
    std::optional<Expected<QString, RecognitionError>> out;
    auto run = [&]() -> QCoro::Task<void> {
        auto job = service.recognizeText(image);
        Expected<QString, RecognitionError> r = co_await job;
        out = std::move(r);
    };
    run();
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.has_value(); }, 60000));
    return out.value_or(unexpected(RecognitionError{QStringLiteral("timed out")}));
}

TEST(LocalAIService, ReadsEachScriptLineByLine)
{
    struct Case {
        const char *name;
        QString family;
        QStringList lines;
        QColor ink = Qt::black;
        QColor page = Qt::white;
    };
    const Case cases[] = {
        {"simplified", QStringLiteral("Noto Sans CJK SC"), {QStringLiteral("屏幕截图工具"), QStringLiteral("文字识别测试")}},
        {"traditional", QStringLiteral("Noto Sans CJK TC"), {QStringLiteral("電腦軟體設計"), QStringLiteral("臺灣資訊科技")}},
        {"japanese", QStringLiteral("Noto Sans CJK JP"), {QStringLiteral("スクリーンショット"), QStringLiteral("日本語の文字")}},
        {"korean", QStringLiteral("Noto Sans CJK KR"), {QStringLiteral("한국어 인식"), QStringLiteral("화면 캡처")}},
        {"english", QStringLiteral("Noto Sans CJK SC"), {QStringLiteral("Quorvel reads text"), QStringLiteral("Second line 12345")}},
        {"dark mode", QStringLiteral("Noto Sans CJK SC"), {QStringLiteral("Dark mode text"), QStringLiteral("深色界面文字")},
         QColor(0xE9, 0xE9, 0xED), QColor(0x1E, 0x20, 0x30)},
    };
    LocalAIService service;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFontMetrics(QFont(c.family)).inFontUcs4(c.lines.first().toUcs4().first()))
            << "font missing: " << c.family.toStdString();
        const auto result = recognize(service, render(c.lines, c.family, 28, c.ink, c.page));
        ASSERT_TRUE(result) << result.error().message.toStdString();
        EXPECT_EQ(result.value().split(QLatin1Char('\n')), c.lines) << result.value().toStdString();
        EXPECT_FALSE(result.value().endsWith(QLatin1Char('\n')));
    }
}

TEST(LocalAIService, BlankImageGivesEmptyTextWithoutError)
{
    LocalAIService service;
    QImage blank(400, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto result = recognize(service, blank);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), QString());
}

TEST(LocalAIService, TwoRecognitionsAtOnceEachGetTheirOwnText)
{
    LocalAIService service;
    std::optional<Expected<QString, RecognitionError>> a, b;
    auto run = [&service](QImage image, std::optional<Expected<QString, RecognitionError>> *out) -> QCoro::Task<void> {
        auto job = service.recognizeText(image);
        Expected<QString, RecognitionError> r = co_await job;
        *out = std::move(r);
    };
    run(render({QStringLiteral("First request")}, QStringLiteral("Noto Sans CJK SC"), 28), &a);
    run(render({QStringLiteral("第二个请求")}, QStringLiteral("Noto Sans CJK SC"), 28), &b);
    ASSERT_TRUE(testsupport::waitUntil([&] { return a && b; }, 60000));
    ASSERT_TRUE(*a);
    ASSERT_TRUE(*b);
    EXPECT_EQ(a->value(), QStringLiteral("First request"));
    EXPECT_EQ(b->value(), QStringLiteral("第二个请求"));
}

TEST(TextRecognizer, InteractiveRequestsOvertakeTheBackFill)
{
    auto &recognizer = ocr::TextRecognizer::shared();
    const QImage page = render({QStringLiteral("Background page of history text"), QStringLiteral("with two lines")},
                               QStringLiteral("Noto Sans CJK SC"), 20);
    QStringList order;
    QObject context;
    for (int i = 0; i < 4; ++i)
        recognizer.recognize(page, &context, [&order, i](const ocr::TextRecognition &) { order << QStringLiteral("bg%1").arg(i); });
    recognizer.recognize(page, &context, [&order](const ocr::TextRecognition &) { order << QStringLiteral("panel"); },
                         ocr::TextRecognizer::Priority::interactive);
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 5; }, 120000));
    // At most the one background page already running finishes first.
    EXPECT_LE(order.indexOf(QStringLiteral("panel")), 1) << order.join(QLatin1Char(',')).toStdString();
}

TEST(TextRecognizer, CancelledRequestsAreDroppedAndAnswered)
{
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    std::optional<ocr::TextRecognition> out;
    QObject context;
    ocr::TextRecognizer::shared().recognize(render({QStringLiteral("never read")}, QStringLiteral("Noto Sans CJK SC"), 28),
                                            &context, [&](const ocr::TextRecognition &r) { out = r; },
                                            ocr::TextRecognizer::Priority::interactive, cancel);
    ASSERT_TRUE(testsupport::waitUntil([&] { return out.has_value(); }, 60000));
    EXPECT_TRUE(out->cancelled);
    EXPECT_TRUE(out->lines.isEmpty());
}

TEST(TextRecognizer, MissingLanguageDataIsNamedByPackage)
{
    QTemporaryDir dir;
    EXPECT_EQ(ocr::TextRecognizer::engineErrorMessage(dir.path()),
              QStringLiteral("文字识别缺少语言数据，请安装 tesseract-ocr-chi-sim、tesseract-ocr-chi-tra、"
                             "tesseract-ocr-jpn、tesseract-ocr-kor、tesseract-ocr-eng"));
    // The distribution's folder has them all: then the engine itself failed.
    EXPECT_EQ(ocr::TextRecognizer::engineErrorMessage(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")),
              QStringLiteral("文字识别引擎无法启动（Tesseract 初始化失败）"));
}

TEST(TextRecognizer, DarkPagesAreTold)
{
    QImage dark(100, 50, QImage::Format_Grayscale8);
    dark.fill(30);
    QImage light(100, 50, QImage::Format_Grayscale8);
    light.fill(235);
    EXPECT_TRUE(ocr::TextRecognizer::isMostlyDark(dark));
    EXPECT_FALSE(ocr::TextRecognizer::isMostlyDark(light));
}

TEST(LocalAIService, TextOfDropsEmptyLinesAndTrims)
{
    ocr::TextRecognition r;
    r.ok = true;
    for (const char *t : {"  first ", "", "  ", "second"})
        r.lines << ocr::RecognizedLine{QString::fromUtf8(t), {}, 90};
    EXPECT_EQ(LocalAIService::textOf(r), QStringLiteral("first\nsecond"));
}

} // namespace

namespace {
// Run by ctest with TESSDATA_PREFIX pointing at an empty folder.
TEST(MissingData, EngineWithoutLanguageDataFailsWithThePackagesNamed)
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (prefix.isEmpty() || QFileInfo::exists(prefix + QStringLiteral("/eng.traineddata")))
        GTEST_SKIP() << "runs only against an empty language-data folder";
    LocalAIService service;
    const auto result = recognize(service, render({QStringLiteral("Hello")}, QStringLiteral("Noto Sans CJK SC"), 28));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message.startsWith(QStringLiteral("文字识别缺少语言数据，请安装 tesseract-ocr-chi-sim")))
        << result.error().message.toStdString();
}
} // namespace
