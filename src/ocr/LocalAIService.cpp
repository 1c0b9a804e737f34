#include "ocr/LocalAIService.h"

QString LocalAIService::textOf(const ocr::TextRecognition &recognition)
{
    QStringList lines;
    for (const ocr::RecognizedLine &line : recognition.lines) {
        const QString text = line.text.trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<Expected<QString, RecognitionError>> LocalAIService::recognizeText(QImage image, CancelFlag cancel)
{
    auto &recognizer = ocr::TextRecognizer::shared();
    QCoro::Task<ocr::TextRecognition> job =
        recognizer.recognizeAsync(std::move(image), ocr::TextRecognizer::Priority::interactive, std::move(cancel));
    const ocr::TextRecognition result = co_await job;
    if (result.cancelled)
        co_return unexpected(RecognitionError{QStringLiteral("文字识别已取消")});
    if (!result.ok)
        co_return unexpected(RecognitionError{result.error});
    co_return textOf(result);
}
