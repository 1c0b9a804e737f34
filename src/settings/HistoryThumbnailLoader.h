#pragma once
// Thumbnails of history cards, decoded off the GUI thread on a pool of two
// threads: at most 320 pixels on the longer side, upright (EXIF orientation
// applied), never more than the history's decoding allocation limit. Only the
// paths the view marks as wanted are decoded; a job whose card left the view
// before it started is dropped. Results are kept in a small cache.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <memory>
#include <optional>

class HistoryThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxPixelSize = 320;

    explicit HistoryThumbnailLoader(QObject *parent = nullptr);
    ~HistoryThumbnailLoader() override;

    // The decoded thumbnail, a null image for a file that could not be
    // decoded, or nothing while not loaded yet.
    std::optional<QImage> thumbnail(const QString &path) const;
    // The paths of the cards in view; starts their loads, drops the others'.
    void setWanted(const QSet<QString> &paths);

    // The decoder itself (also the benchmark's and the tests').
    static QImage makeThumbnail(const QString &path);

    int pendingJobs() const { return m_pending.size(); }
    int decodedCount() const { return m_decoded; }

signals:
    void thumbnailReady(const QString &path);

private:
    struct Shared;
    void deliver(const QString &path, const QImage &image);

    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
    QHash<QString, QImage> m_cache;
    QSet<QString> m_pending;
    int m_decoded = 0;
};
