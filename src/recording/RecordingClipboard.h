#pragma once
// What a finished recording puts on the clipboard: the file itself (file
// managers and chat applications paste it as a file), and a GIF's bytes as
// "image/gif" for applications that paste images — up to a size that keeps a
// huge GIF out of every clipboard client's memory.
#include <QString>

class QMimeData;

inline constexpr qint64 maxClipboardGifBytes = 50LL * 1024 * 1024;

// "text/uri-list", "x-special/gnome-copied-files" ("copy" + the URL) and, for
// a readable ".gif" of at most maxClipboardGifBytes, "image/gif".
QMimeData *recordingMimeData(const QString &path);
