#pragma once
// Shows a file selected in the user's file manager: the freedesktop
// FileManager1 interface on the session bus (ShowItems), else the folder that
// holds it opened with the desktop's default handler.
#include <QString>
#include <functional>

namespace FileManagerReveal {

// Returns at once. `openFolder` (tests) replaces the desktop's handler of the
// fallback; `done` is told which way was taken (true: the file manager);
// `failed` is called when the desktop has no program for the folder either.
void reveal(const QString &path, std::function<void(const QString &folder)> openFolder = {},
            std::function<void(bool viaFileManager)> done = {}, std::function<void()> failed = {});

} // namespace FileManagerReveal
