#include "settings/HistoryFileAccess.h"

#include <QFile>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace HistoryFileAccess {

Kind usableFile(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Kind::none;
    // By content: a text file named ".png" or a launcher named like a capture is neither.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.name().startsWith(QLatin1String("image/")))
        return Kind::image;
    if (type.name().startsWith(QLatin1String("video/")))
        return Kind::video;
    return Kind::none;
}

} // namespace HistoryFileAccess
