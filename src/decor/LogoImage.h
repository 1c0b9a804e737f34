#pragma once
// Template logos come from a path in a hand-editable file, so they are read
// with care: only an existing regular file (no FIFO, device or folder), at
// most 20 MB, decoded under an allocation limit and shrunk to at most 1024
// pixels on its longer side. Anything else gives nothing and the caller
// draws the placeholder. The renderer and the settings pages' previews share
// this loader and its small cache.
#include <QImage>
#include <QString>
#include <optional>

inline constexpr qint64 maxLogoFileBytes = 20 * 1024 * 1024;
inline constexpr int maxLogoSide = 1024;

// The decoded logo, or nothing. Cached by path, size and modification time,
// so an edited file is read again.
std::optional<QImage> loadLogoImage(const QString &path);
