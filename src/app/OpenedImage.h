#pragma once
// Reading an image that another program asked us to open (an "edit" link or
// a file opened with the app). Any local program can send such a request, so
// only a readable regular file is read, and decoding is bounded in memory.
#include "core/Expected.h"

#include <QImage>
#include <QString>

namespace deeplinks {

struct OpenImageError {
    enum class Kind { invalidPath, unreadable, undecodable };
    Kind kind = Kind::invalidPath;
    QString userMessage() const;
};

// Largest decoded image accepted, in bytes (ample for an 8K capture and for
// tall scrolling captures, far below what would exhaust memory).
inline constexpr qint64 maxDecodedImageBytes = 1024LL * 1024 * 1024;

// Resolves the path text (resolveImageFileURL), checks the file and decodes it.
Expected<QImage, OpenImageError> loadImageForEditor(const QString &pathText);

} // namespace deeplinks
