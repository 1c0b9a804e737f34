#include "settings/DecorPageDialogs.h"

#include "ui/QtTranslations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

std::unique_ptr<QMessageBox> makeDeleteQuestion(QWidget *parent, const QString &title, const QString &question)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, title, question, QMessageBox::NoButton, parent);
    // The question holds a name the user typed: never markup.
    box->setTextFormat(Qt::PlainText);
    QPushButton *remove = box->addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
    remove->setAccessibleName(QStringLiteral("删除"));
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("取消"));
    box->setDefaultButton(cancel);
    return box;
}

std::unique_ptr<QFileDialog> makeLogoChooser(QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("选择图片"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so the Chinese catalogue reaches its buttons and labels.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilter(
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.svg *.ico *.PNG *.JPG *.JPEG)"));
    // Logos are pictures; the working folder of a tray app means nothing to the user.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog->setDirectory(QFileInfo::exists(pictures) ? pictures : QDir::homePath());
    dialog->setAccessibleName(dialog->windowTitle());
    return dialog;
}

DecorPageDialogs DecorPageDialogs::standard()
{
    DecorPageDialogs dialogs;
    dialogs.confirmDelete = [](QWidget *parent, const QString &title, const QString &question) {
        QtTranslationScope chinese;
        const auto box = makeDeleteQuestion(parent, title, question);
        box->exec();
        return box->clickedButton() != nullptr && box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole;
    };
    dialogs.chooseImageFile = [](QWidget *parent) -> std::optional<QString> {
        QtTranslationScope chinese;
        const auto dialog = makeLogoChooser(parent);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return std::nullopt;
        return dialog->selectedFiles().first();
    };
    return dialogs;
}
