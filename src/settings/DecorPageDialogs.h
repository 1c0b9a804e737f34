#pragma once
// The two questions the template and watermark pages ask the user: whether to
// delete (one destructive "删除" button next to cancel) and which image to use
// as a logo. Tests answer them; the app uses Qt's dialogs, in Chinese.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

struct DecorPageDialogs
{
    // True when the user chose "删除". `title` is the window's short title,
    // `question` the text (it names the item, shown as typed).
    std::function<bool(QWidget *parent, const QString &title, const QString &question)> confirmDelete;
    // The chosen image file, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> chooseImageFile;

    // QMessageBox and QFileDialog.
    static DecorPageDialogs standard();
};

// The delete question as the standard dialogs show it: the title, the question
// in plain text, "删除" (destructive) and "取消" (the default).
std::unique_ptr<QMessageBox> makeDeleteQuestion(QWidget *parent, const QString &title, const QString &question);
// The logo chooser: images only, starting in the pictures folder.
std::unique_ptr<QFileDialog> makeLogoChooser(QWidget *parent);
