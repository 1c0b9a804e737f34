#include "decor/LogoImage.h"

#include <QBuffer>
#include <QCache>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct OpenedFile
{
    int fd = -1;
    ~OpenedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The file's bytes when it is a regular file within the size limit. Opening
// without blocking and checking the opened descriptor (not the name) keeps a
// FIFO from hanging us and a swapped path from slipping past the check.
// Opens `path` into `file` and gives the cache key of what it holds.
std::optional<QString> openRegularFile(const QString &path, OpenedFile &file, qsizetype *size)
{
    if (path.isEmpty())
        return std::nullopt;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > maxLogoFileBytes)
        return std::nullopt;
    *size = qsizetype(st.st_size);
    return QStringLiteral("%1|%2|%3.%4")
        .arg(path)
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

QByteArray readAll(const OpenedFile &file, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

std::optional<QImage> decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A 1024² ARGB image needs 4 MB; the limit refuses decompression bombs
    // before anything is allocated.
    reader.setAllocationLimit(64);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    if (size.width() > maxLogoSide || size.height() > maxLogoSide)
        reader.setScaledSize(size.scaled(maxLogoSide, maxLogoSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > maxLogoSide || image.height() > maxLogoSide) // readers that ignore the scaled size
        image = image.scaled(QSize(maxLogoSide, maxLogoSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::optional<QImage> loadLogoImage(const QString &path)
{
    // Nine logos at most: a gallery shows a handful, and each may be 4 MB.
    static QCache<QString, QImage> cache(9);
    OpenedFile file;
    qsizetype size = 0;
    const auto key = openRegularFile(path, file, &size);
    if (!key)
        return std::nullopt;
    if (const QImage *hit = cache.object(*key))
        return *hit;
    auto image = decode(readAll(file, size));
    if (image)
        cache.insert(*key, new QImage(*image));
    return image;
}
