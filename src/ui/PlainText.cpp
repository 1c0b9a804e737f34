#include "ui/PlainText.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    if (!Qt::mightBeRichText(text)) {
        widget->setToolTip(text);
        return;
    }
    // Tooltips have no text format of their own: escaped markup shows the text.
    widget->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    widget->setAccessibleDescription(text);
}
