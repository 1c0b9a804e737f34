#pragma once
// The seam between the app and its text-recognition engine. AppState keeps one
// instance for the life of the process; the result panel asks it to read the
// text of a selection. The app's only implementation is LocalAIService
// (on-device recognition); tests put a fake in its place.
#include "core/Expected.h"

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>

struct RecognitionError {
    QString message; // Chinese, ready to show
    QString userMessage() const { return message; }
};

class AIService
{
public:
    virtual ~AIService() = default;

    // Set to true by the caller when it no longer wants the answer (its panel
    // was dismissed): the engine then drops or stops the request.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // The text of the whole image: one line per recognised text line, joined
    // by "\n", each trimmed, empty lines dropped, no trailing line feed. An
    // image without text gives "" (no error). Fails only when the engine
    // cannot run. Awaited on the GUI thread; the work happens elsewhere.
    virtual QCoro::Task<Expected<QString, RecognitionError>> recognizeText(QImage image, CancelFlag cancel = nullptr) = 0;
};
