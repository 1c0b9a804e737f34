#include "settings/HistoryThumbnailLoader.h"

#include "capture/HistoryStore.h"
#include "settings/HistoryFileAccess.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QRunnable>

struct HistoryThumbnailLoader::Shared
{
    QMutex mutex;
    QSet<QString> wanted;
    bool isWanted(const QString &path)
    {
        QMutexLocker lock(&mutex);
        return wanted.contains(path);
    }
};

HistoryThumbnailLoader::HistoryThumbnailLoader(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_pool.setMaxThreadCount(2);
}

HistoryThumbnailLoader::~HistoryThumbnailLoader()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->wanted.clear(); // jobs not started yet end at once
    }
    m_pool.clear();
    m_pool.waitForDone();
}

std::optional<QImage> HistoryThumbnailLoader::thumbnail(const QString &path) const
{
    const auto it = m_cache.constFind(path);
    if (it == m_cache.constEnd())
        return std::nullopt;
    return *it;
}

void HistoryThumbnailLoader::setWanted(const QSet<QString> &paths)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->wanted = paths;
    }
    for (const QString &path : paths) {
        if (m_cache.contains(path) || m_pending.contains(path))
            continue;
        m_pending.insert(path);
        QPointer<HistoryThumbnailLoader> self(this);
        std::shared_ptr<Shared> shared = m_shared;
        m_pool.start(QRunnable::create([self, shared, path] {
            if (!shared->isWanted(path)) {
                // The card scrolled away before its turn.
                QMetaObject::invokeMethod(qApp, [self, path] {
                    if (self)
                        self->m_pending.remove(path);
                });
                return;
            }
            const QImage image = makeThumbnail(path);
            QMetaObject::invokeMethod(qApp, [self, path, image] {
                if (self)
                    self->deliver(path, image);
            });
        }));
    }
}

void HistoryThumbnailLoader::deliver(const QString &path, const QImage &image)
{
    m_pending.remove(path);
    m_cache.insert(path, image);
    ++m_decoded;
    emit thumbnailReady(path);
}

QImage HistoryThumbnailLoader::makeThumbnail(const QString &path)
{
    if (HistoryFileAccess::usableFile(path) != HistoryFileAccess::Kind::image)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(HistoryStore::imageAllocationLimitMB);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    // Refused from the header alone, before anything is allocated.
    if (qint64(size.width()) * size.height() * 4 > qint64(HistoryStore::imageAllocationLimitMB) * 1024 * 1024)
        return {};
    const int longer = qMax(size.width(), size.height());
    if (longer > maxPixelSize)
        reader.setScaledSize(size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (qMax(image.width(), image.height()) > maxPixelSize) // a handler that ignored the scaled size
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
