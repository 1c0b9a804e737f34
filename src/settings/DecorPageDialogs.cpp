#include "settings/DecorPageDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

DecorPageDialogs DecorPageDialogs::standard()
{
    DecorPageDialogs dialogs;
    dialogs.confirmDelete = [](QWidget *parent, const QString &title) {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
        QPushButton *remove = box.addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
        remove->setAccessibleName(QStringLiteral("删除"));
        QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        cancel->setAccessibleName(QStringLiteral("取消"));
        box.setDefaultButton(cancel);
        box.exec();
        return box.clickedButton() == remove;
    };
    dialogs.chooseImageFile = [](QWidget *parent) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(
            parent, QStringLiteral("选择图片"), QString(),
            QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.svg *.ico *.PNG *.JPG *.JPEG)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    return dialogs;
}
