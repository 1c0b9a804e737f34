#include "recording/RecordingFiles.h"

#include "capture/HistoryStore.h"
#include "core/Log.h"
#include "platform/XdgPaths.h"
#include "recording/VideoDecoding.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

std::function<HistoryStore *()> &historyHook()
{
    static std::function<HistoryStore *()> hook;
    return hook;
}

// "<base>.<ext>", "<base> 2.<ext>", "<base> 3.<ext>", ...
QString numberedName(const QString &name, int n)
{
    if (n < 2)
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("%1 %2").arg(base).arg(n)
                            : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
}

// rename(2) that fails with EEXIST instead of replacing the target.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: link(2) never replaces either.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

const QString tempFolderPrefix = QStringLiteral("rec-");

// Writes the whole of `from` into `to`, through interruptions; errno on failure.
int copyAll(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

// Makes a new name in `folder` survive a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The move of `source` to another file system: a copy into a ".part" beside
// the target, flushed to the disk, renamed to a free name; the source goes
// only after all that has worked. On any failure the part goes and the source
// stays as it was.
std::optional<QString> copyToFreeName(const QString &source, const QString &folder, const QString &name,
                                      QString *error)
{
    auto failed = [error](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QByteArray from = QFile::encodeName(source);
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failed(QStringLiteral("%1: %2").arg(source, errnoText(errno)));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failed(QStringLiteral("%1: not a regular file").arg(source));
    }
    QString why;
    std::optional<PartFile> part = createPartFile(folder, name, 0666, &why);
    if (!part) {
        ::close(in);
        return failed(why);
    }
    int err = copyAll(in, part->fd);
    ::close(in);
    if (err == 0 && ::fsync(part->fd) != 0)
        err = errno;
    if (::close(part->fd) != 0 && err == 0)
        err = errno;
    part->fd = -1;
    if (err != 0) {
        ::unlink(QFile::encodeName(part->path).constData());
        return failed(QStringLiteral("%1: %2").arg(part->path, errnoText(err)));
    }
    const std::optional<QString> target = commitPartFile(*part, &why);
    if (!target) {
        ::unlink(QFile::encodeName(part->path).constData());
        return failed(why);
    }
    syncFolder(folder);
    ::unlink(from.constData());
    return target;
}

} // namespace

QString recordingTimestamp()
{
    return recordingTimestamp(QDateTime::currentDateTime());
}

QString recordingTimestamp(const QDateTime &time)
{
    return QLocale::system().toString(time, QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString recordingFileName(const QString &timestamp, const QString &extension)
{
    return QStringLiteral("Quorvel %1.%2").arg(timestamp, extension);
}

QString temporaryRecordingName(const QString &timestamp)
{
    return QStringLiteral("quorvel-rec-%1.mp4").arg(timestamp);
}

std::optional<PartFile> createPartFile(const QString &folder, const QString &name, int mode, QString *error)
{
    for (int n = 1; n < 1000; ++n) {
        const QString partName = n == 1 ? QStringLiteral(".%1.part").arg(name)
                                        : QStringLiteral(".%1.%2.part").arg(name).arg(n);
        const QString path = QDir(folder).filePath(partName);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return PartFile{fd, path, folder, name};
        if (errno != EEXIST) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(path, errnoText(errno));
            return std::nullopt;
        }
    }
    if (error)
        *error = QStringLiteral("no free part name for %1").arg(name);
    return std::nullopt;
}

std::optional<QString> moveToFreeName(const QString &source, const QString &folder, const QString &name,
                                      QString *error)
{
    const QByteArray from = QFile::encodeName(source);
    for (int n = 1; n < 100000; ++n) {
        const QString target = QDir(folder).filePath(numberedName(name, n));
        const int err = renameNoReplace(from, QFile::encodeName(target));
        if (err == 0)
            return target;
        if (err == EXDEV)
            return copyToFreeName(source, folder, name, error);
        if (err != EEXIST) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(target, errnoText(err));
            return std::nullopt;
        }
    }
    if (error)
        *error = QStringLiteral("no free name for %1").arg(name);
    return std::nullopt;
}

std::optional<QString> commitPartFile(const PartFile &part, QString *error)
{
    return moveToFreeName(part.path, part.folder, part.finalName, error);
}

std::optional<QString> makeRecordingTempFolder(QString *error)
{
    const QString parent = XdgPaths::appCacheDir();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(parent);
        return std::nullopt;
    }
    QByteArray templ = QFile::encodeName(QDir(parent).filePath(tempFolderPrefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(templ.data())) { // mkdtemp makes it 0700
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFile::decodeName(templ), errnoText(errno));
        return std::nullopt;
    }
    return QFile::decodeName(templ);
}

void removeRecordingTempFolder(const QString &folder)
{
    const QByteArray dirPath = QFile::encodeName(folder);
    const int dirFd = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    static const QRegularExpression ours(QStringLiteral(R"(^\.?quorvel-rec-.*\.mp4(\.(\d+\.)?part)?$)"));
    if (DIR *dir = ::fdopendir(::dup(dirFd))) {
        while (dirent *entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            struct stat st {};
            if (ours.match(name).hasMatch() && ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(st.st_mode))
                ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::close(dirFd);
    // Only an emptied folder goes: anything else in it is not ours to remove.
    ::rmdir(dirPath.constData());
}

QStringList keepStaleRecordings(const QString &saveFolder, HistoryStore *store)
{
    const QDir parent(XdgPaths::appCacheDir());
    QStringList kept;
    static const QRegularExpression folderName(QStringLiteral("^rec-[A-Za-z0-9]{6}$"));
    static const QRegularExpression finished(QStringLiteral(R"(^quorvel-rec-(.+)\.mp4$)"));
    static const QRegularExpression unfinished(QStringLiteral(R"(^\.quorvel-rec-(.+)\.mp4(\.\d+)?\.part$)"));
    const QFileInfoList folders = parent.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || !folderName.match(folder.fileName()).hasMatch())
            continue;
        const QFileInfoList files =
            QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            if (file.isSymLink())
                continue;
            QRegularExpressionMatch match = finished.match(file.fileName());
            const bool complete = match.hasMatch();
            if (!complete) {
                match = unfinished.match(file.fileName());
                if (!match.hasMatch())
                    continue;
                // What a crash cut off before its first frame plays nothing.
                if (recordingThumbnail(file.absoluteFilePath()).isNull()) {
                    QFile::remove(file.absoluteFilePath());
                    continue;
                }
            }
            QString why;
            const std::optional<QString> moved = moveToFreeName(
                file.absoluteFilePath(), saveFolder, recordingFileName(match.captured(1), QStringLiteral("mp4")), &why);
            if (!moved) {
                qCWarning(lcCapture, "Earlier recording left in %s: %s", qUtf8Printable(file.absoluteFilePath()),
                          qUtf8Printable(why));
                continue;
            }
            qCInfo(lcCapture, "Earlier recording kept as %s", qUtf8Printable(*moved));
            addRecordingToHistory(*moved, store);
            kept.append(*moved);
        }
        // Only an emptied folder goes.
        ::rmdir(QFile::encodeName(folder.absoluteFilePath()).constData());
    }
    return kept;
}

std::optional<QString> keepRecordingAfterFailedGif(const QString &temporaryMp4, const QString &saveFolder,
                                                   const QString &timestamp, HistoryStore *store)
{
    QString why;
    const std::optional<QString> kept =
        moveToFreeName(temporaryMp4, saveFolder, recordingFileName(timestamp, QStringLiteral("mp4")), &why);
    if (!kept)
        return std::nullopt;
    removeRecordingTempFolder(QFileInfo(temporaryMp4).absolutePath());
    addRecordingToHistory(*kept, store);
    return kept;
}

QString failedGifMessage(const QString &error, const QString &keptPath)
{
    return QStringLiteral("%1，录像已另存为 %2").arg(error, QFileInfo(keptPath).fileName());
}

QString unmovedGifRecordingMessage(const QString &error, const QString &temporaryMp4)
{
    return QStringLiteral("%1，录像仍在 %2").arg(error, QDir::toNativeSeparators(temporaryMp4));
}

QImage recordingThumbnail(const QString &path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("gif")) {
        QImageReader reader(path, "gif");
        reader.setAllocationLimit(HistoryStore::imageAllocationLimitMB);
        return reader.read();
    }
    return decodeFirstVideoFrame(path);
}

void addRecordingToHistory(const QString &path, HistoryStore *store)
{
    if (!store)
        return;
    const QImage thumbnail = recordingThumbnail(path);
    if (thumbnail.isNull())
        return;
    store->add(path, thumbnail, HistoryKind::recording);
}

void addRecordingToHistory(const QString &path)
{
    if (historyHook())
        addRecordingToHistory(path, historyHook()());
}

void setRecordingHistoryStore(std::function<HistoryStore *()> store)
{
    historyHook() = std::move(store);
}
