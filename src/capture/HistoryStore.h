#pragma once
// The capture history: one entry per output file (screenshots, framed or
// watermarked captures, scrolling captures, recordings, saved pins), newest
// first, at most 200, none older than 30 days, each with the text recognised
// in its image for the history page's search. Stored as "history.json" in the
// app's data folder.
#include "core/Expected.h"
#include "core/JSONFileStore.h"
#include "core/JsonError.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

enum class HistoryKind { plain, template_, watermark, scrolling, recording };

// "plain", "template", "watermark", "scrolling", "recording".
QString rawValue(HistoryKind kind);
std::optional<HistoryKind> historyKindFromRaw(const QString &raw);
const QList<HistoryKind> &allHistoryKinds();
// "模板", "水印", "长图", "录制"; none for plain.
std::optional<QString> badgeLabel(HistoryKind kind);

struct HistoryEntry {
    QUuid id;
    QString filePath;     // absolute path
    QDateTime capturedAt; // when the entry was added
    HistoryKind kind = HistoryKind::plain;
    qint64 fileSize = 0;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    // "" not recognised yet; " " recognised, no text found; else the text.
    QString ocrText;

    bool operator==(const HistoryEntry &) const = default;

    // capturedAt is stored as seconds since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    static Expected<HistoryEntry, JsonError> fromJson(const QJsonValue &value);
};

class HistoryStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 200;
    static constexpr int maxAgeDays = 30;

    // Text recognition of an image, or of the image file at a path when the
    // image is null (the file is opened by the recognizer, off this thread). Answered
    // later on `context`'s thread with the text ("" for none, also when
    // recognition failed), or nothing when the file is not a readable image.
    using Recognizer = std::function<void(const QImage &image, const QString &filePath, QObject *context,
                                          std::function<void(std::optional<QString> text)> done)>;

    // Over "history.json" in the app's data folder, with Tesseract in the
    // index helper process (ocr::IndexReader).
    explicit HistoryStore(QObject *parent = nullptr);
    // Over another file and recognizer (tests). Loads, prunes, saves and
    // starts the backfill like the default one.
    HistoryStore(const QString &filePath, Recognizer recognizer, QObject *parent = nullptr);

    static QString defaultFilePath();

    const QList<HistoryEntry> &entries() const { return m_entries; }
    // Replaces the list (changed() only when it differs). Does not save: the
    // history page calls store().save(entries()) afterwards.
    void setEntries(const QList<HistoryEntry> &entries);
    const JSONFileStore<QList<HistoryEntry>> &store() const { return m_store; }

    // Records a file that has just been written. Never fails.
    void add(const QString &filePath, const QImage &image, HistoryKind kind);
    // Removes every entry with this id; with deleteFile moves the file to the
    // trash (only an existing regular file). Never fails.
    void remove(const HistoryEntry &entry, bool deleteFile);
    // Stores a recognition result (see ocrText). An empty text with markEmpty
    // becomes " "; without it nothing changes.
    void setOCRText(const QUuid &id, const QString &text, bool markEmpty);

    // Recognition requests not yet answered (tests, progress).
    int pendingRecognitions() const { return m_pendingRecognitions; }

    // Opens an image file for recognition or re-editing, with a decoding
    // allocation limit that admits an 8K capture but not a decompression bomb.
    static std::optional<QImage> readImageFile(const QString &path);
    static constexpr int imageAllocationLimitMB = 512;

signals:
    void changed();

private:
    void loadAndPrune();
    void startOCRBackfill();
    void recognize(const QUuid &id, const QImage &image, bool markEmpty);
    void save();

    JSONFileStore<QList<HistoryEntry>> m_store;
    Recognizer m_recognizer;
    QList<HistoryEntry> m_entries;
    int m_pendingRecognitions = 0;
};
