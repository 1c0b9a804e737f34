#pragma once
// Text recognition with Tesseract for the capture history and the result
// panel (the reading itself: ScreenReader). One worker thread keeps the
// engines loaded while requests come (loading one costs about half a second)
// and handles the requests strictly one after another, so a burst of captures
// never loads several sets at once. After a quiet minute (a few seconds after
// the history's requests) the engines are unloaded and their memory given
// back: a tray app must not hold them for a capture taken an hour ago.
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
    // The five languages' data, in priority order, as Tesseract names them.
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

    // Requests queued or running; for tests and for progress display.
    int pendingCount() const;
    // Whether the engine is loaded just now.
    bool engineLoaded() const;
    // How long the engines stay loaded after the last request (60 s; tests
    // shorten it). After a background request they stay at most
    // `backgroundUnloadMs`.
    void setIdleUnloadMs(int ms);
    static constexpr int backgroundUnloadMs = 5000;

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
