#include "settings/ConfirmDialog.h"

#include <QMessageBox>
#include <QPushButton>

bool confirmDestructive(QWidget *parent, const QString &title, const QString &confirmText)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorvel"), title, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(confirmText, QMessageBox::DestructiveRole);
    yes->setAccessibleName(confirmText);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("取消"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}
