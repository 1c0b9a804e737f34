#pragma once
// The on-device text-recognition service. It keeps no state of its own: the
// engine lives on the shared recognizer's worker thread, loaded once, and the
// service's requests go ahead of the capture history's back-fill there.
#include "ocr/AIService.h"
#include "ocr/TextRecognizer.h"

class LocalAIService final : public AIService
{
public:
    LocalAIService() = default;

    QCoro::Task<Expected<QString, RecognitionError>> recognizeText(QImage image, CancelFlag cancel = nullptr) override;

    // The service's text for a recognition: the lines in reading order,
    // trimmed, empty ones left out, joined by "\n".
    static QString textOf(const ocr::TextRecognition &recognition);
};
