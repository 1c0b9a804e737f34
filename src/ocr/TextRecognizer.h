#pragma once
// Text recognition with Tesseract for the capture history and the result
// panel. One worker thread keeps one engine loaded while requests come
// (loading the five languages costs about half a second) and handles them
// strictly one after another, so a burst of captures never loads several
// engines at once. After a quiet minute the engine is unloaded and its memory
// given back: a tray app must not hold it for a capture taken an hour ago.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QThread>

#include <QCoro/QCoroTask>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ocr {

struct RecognizedLine {
    QString text;
    QRect box;          // in the pixels of the image handed in
    float confidence = 0; // 0..100
};

struct TextRecognition {
    bool ok = false;     // false: the engine could not run (error says why)
    bool cancelled = false; // the requester withdrew the request (ok is false)
    QString error;
    QList<RecognizedLine> lines; // in reading order

    // The lines' texts joined by one space ("Hello" and "世界" -> "Hello 世界").
    QString joinedText() const;
};

class TextRecognizer : public QObject {
    Q_OBJECT
public:
    // Languages in priority order, as Tesseract expects them.
    static constexpr const char *languages = "chi_sim+chi_tra+jpn+kor+eng";

    static TextRecognizer &shared();
    ~TextRecognizer() override;

    // Someone waits for an interactive request (the result panel): it is
    // served before every queued background request (the history back-fill).
    enum class Priority { background, interactive };
    // Set to true by the requester when the answer is no longer wanted: a
    // queued request is skipped, a running one stops at the engine's next check.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // Queues the image; `done` runs later on `context`'s thread (dropped when
    // the context is gone). Requests of one priority are served in order.
    void recognize(const QImage &image, QObject *context, std::function<void(const TextRecognition &)> done,
                   Priority priority = Priority::background, CancelFlag cancel = nullptr);
    // Opens the image file on the worker thread (with a decoding allocation
    // limit that admits an 8K capture) and recognises it; nothing when the
    // file is not a readable image.
    void recognizeFile(const QString &path, QObject *context,
                       std::function<void(const std::optional<TextRecognition> &)> done);
    static constexpr int imageAllocationLimitMB = 512;
    // The same, awaited from the GUI thread.
    QCoro::Task<TextRecognition> recognizeAsync(QImage image, Priority priority = Priority::background,
                                                CancelFlag cancel = nullptr);

    // The error text for an engine that could not start: names the Debian
    // packages of the language data missing from `dataDir`, or says the
    // engine failed when every file is there.
    static QString engineErrorMessage(const QString &dataDir);
    // The folder Tesseract reads its language data from (TESSDATA_PREFIX, else
    // the distribution's).
    static QString dataDirectory();
    // Whether the picture is mostly dark (light text on a dark interface):
    // such images are inverted before recognition.
    static bool isMostlyDark(const QImage &gray);

    // Tidies one line of Tesseract output: trims it and removes the spaces it
    // puts between Chinese or Japanese characters ("世 界" -> "世界"); spaces
    // around Latin words and Hangul word breaks stay.
    static QString tidyLine(const QString &line);
    // Images whose text lines are lower than this are enlarged twice before
    // recognition: small kana and traditional characters are misread at 1x.
    static constexpr int smallLinePixels = 26;

    // Requests queued or running; for tests and for progress display.
    int pendingCount() const;
    // Whether the engine is loaded just now.
    bool engineLoaded() const;
    // How long the engine stays loaded after the last request (60 s; tests
    // shorten it).
    void setIdleUnloadMs(int ms);

signals:
    void pendingCountChanged(int pending);

private:
    TextRecognizer();
    class Worker;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    void enqueue(std::function<void()> job, Priority priority);
    void runNext();
    std::atomic<int> m_pending{0};
    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_interactive;
    std::deque<std::function<void()>> m_background;
};

} // namespace ocr
