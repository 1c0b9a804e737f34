#pragma once
// Copies a logo the user chose into the app's own Logos folder, so a template
// keeps its logo when the original moves. The chosen path is outside input:
// only an existing regular file of at most 20 MB is read (a FIFO or device
// would block or never end), the copy gets a fresh name in a private folder
// and never replaces a file that is already there.
#include "core/Expected.h"

#include <QString>

// "Logos" inside the app's data folder.
QString logosFolder();

// The copy's extension: the source's last suffix when it is 1 to 10 ASCII
// letters or digits (kept as written, "JPG" stays "JPG"), else "png".
QString logoFileExtension(const QString &sourcePath);

// Copies `sourcePath` into `folder` (created with mode 0700 when missing) as
// "<UPPER-CASE UUID>.<extension>" and gives the copy's full path, or the
// reason it failed (also logged as "Logo import failed: …"). A failure
// leaves no partial copy behind.
Expected<QString, QString> importLogoFile(const QString &sourcePath, const QString &folder = logosFolder());
