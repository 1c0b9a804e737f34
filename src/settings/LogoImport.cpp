#include "settings/LogoImport.h"

#include "core/Log.h"
#include "decor/LogoImage.h"
#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString errnoText(const QString &what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

Expected<QString, QString> fail(const QString &reason)
{
    qCCritical(lcSettings, "Logo import failed: %s", qUtf8Printable(reason));
    return unexpected(reason);
}

// The Logos folder, made private when we create it. Its parents are the
// app's ordinary data folders.
bool ensureFolder(const QString &folder, QString *reason)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *reason = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        *reason = QStringLiteral("cannot create %1").arg(parent);
        return false;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *reason = errnoText(QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString logosFolder()
{
    return XdgPaths::appDataDir() + QStringLiteral("/Logos");
}

QString logoFileExtension(const QString &sourcePath)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    const QString suffix = QFileInfo(sourcePath).suffix();
    return plain.match(suffix).hasMatch() ? suffix : QStringLiteral("png");
}

Expected<QString, QString> importLogoFile(const QString &sourcePath, const QString &folder)
{
    if (sourcePath.isEmpty())
        return fail(QStringLiteral("no file chosen"));
    Fd source;
    // Without O_NONBLOCK a FIFO would hang here until a writer came along.
    source.fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (source.fd < 0)
        return fail(errnoText(QStringLiteral("cannot open %1").arg(sourcePath)));
    struct stat st {};
    if (::fstat(source.fd, &st) != 0)
        return fail(errnoText(QStringLiteral("cannot read %1").arg(sourcePath)));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 is not a regular file").arg(sourcePath));
    if (st.st_size > maxLogoFileBytes)
        return fail(QStringLiteral("%1 is larger than 20 MB").arg(sourcePath));

    QString reason;
    if (!ensureFolder(folder, &reason))
        return fail(reason);
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.')
                         + logoFileExtension(sourcePath);
    const QString destination = QDir(folder).filePath(name);
    const QByteArray destinationPath = QFile::encodeName(destination);
    Fd target;
    target.fd = ::open(destinationPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (target.fd < 0)
        return fail(errnoText(QStringLiteral("cannot create %1").arg(destination)));

    // Read at most one byte past the limit: the file may grow after the check.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(source.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && (copied + n > maxLogoFileBytes || !writeAll(target.fd, buffer.constData(), n)))) {
            const QString why = n < 0 ? errnoText(QStringLiteral("cannot read %1").arg(sourcePath))
                                      : QStringLiteral("cannot copy %1 to %2").arg(sourcePath, destination);
            ::unlink(destinationPath.constData());
            return fail(why);
        }
        if (n == 0)
            break;
        copied += n;
    }
    if (::close(target.fd) != 0) {
        target.fd = -1;
        ::unlink(destinationPath.constData());
        return fail(errnoText(QStringLiteral("cannot write %1").arg(destination)));
    }
    target.fd = -1;
    return destination;
}
