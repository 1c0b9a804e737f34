#pragma once
// The two questions the template and watermark pages ask the user: whether to
// delete (one destructive "删除" button next to cancel) and which image to use
// as a logo. Tests answer them; the app uses the desktop's dialogs.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct DecorPageDialogs
{
    // True when the user chose "删除".
    std::function<bool(QWidget *parent, const QString &title)> confirmDelete;
    // The chosen image file, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> chooseImageFile;

    // QMessageBox and QFileDialog.
    static DecorPageDialogs standard();
};
