#pragma once
// Reads the text of saved captures for the history's search index in a
// short-lived helper process (quorvel-ocr-index) at idle priority, one
// capture at a time. The engines cost tens of megabytes for as long as they
// are loaded; in the helper they never count against the tray app, and the
// memory is the system's again the moment the helper exits. Where the
// helper is not installed, the app's own recognizer reads instead.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace ocr {

class IndexReader : public QObject {
    Q_OBJECT
public:
    static IndexReader &shared();

    // The text of `image` (or, when it is null, of the image file at
    // `filePath`) joined by spaces: "" for no text or a failed engine,
    // nothing when the file is no readable image. `done` runs on `context`'s
    // thread, never when the context is gone.
    void recognize(const QImage &image, const QString &filePath, QObject *context,
                   std::function<void(std::optional<QString>)> done);

    // Beside the app's executable; tests and benchmarks point elsewhere.
    static QString defaultHelperPath();
    void setHelperPath(const QString &path) { m_helperPath = path; }
    // Whether the helper runs (else the reading is in this process).
    bool usesHelper() const;

    // What the helper prints and how it exits, shared with its main().
    enum ExitCode { readOk = 0, engineFailed = 2, notAnImage = 3 };
    // The raw form of an image sent on the helper's standard input:
    // "<width> <height>\n" then width × height bytes of 8-bit gray.
    static QByteArray encodeGray(const QImage &image);
    static QImage decodeGray(const QByteArray &data);
    // A helper that takes longer than this is stopped (a broken file, a
    // stuck engine): the entry is tried again at the next start.
    static constexpr int helperTimeoutMs = 180000;

    // While held, saved captures wait to be read. Right after a capture the
    // app still holds the overlay's surfaces and buffers for the next one;
    // the helper's engines on top of them would double what a save costs.
    // A hold ends by itself after maxHoldMs.
    void setHeld(bool held);
    static constexpr int maxHoldMs = 60000;

private:
    IndexReader();
    struct Job {
        QImage image;     // for the app's own recognizer
        QByteArray gray;  // for the helper (encodeGray): a quarter of the colour picture's memory
        QString filePath;
        QPointer<QObject> context;
        std::function<void(std::optional<QString>)> done;
    };
    void startNext();
    void finish(std::optional<QString> text);

    QString m_helperPath;
    std::deque<Job> m_queue;
    QProcess *m_process = nullptr;
    bool m_busyInProcess = false; // a request with the app's own recognizer
    bool m_held = false;
    QTimer m_holdLimit;
};

} // namespace ocr
