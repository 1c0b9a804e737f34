#pragma once
// The history file is the user's to edit, so a path in it is not trusted: the
// page acts only on an existing regular file (not a symbolic link, a FIFO or
// a device) whose content is an image or a video.
#include <QString>

namespace HistoryFileAccess {

enum class Kind { none, image, video };
// Never blocks: the file is opened only after lstat() has shown a regular file.
Kind usableFile(const QString &path);

} // namespace HistoryFileAccess
