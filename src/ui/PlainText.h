#pragma once
// Names the user typed (templates, watermarks) are shown as typed. Qt reads a
// label's or a tooltip's text that looks like markup as rich text: "<b>" would
// turn bold and an "<img src=…>" from an edited file would load a local image.
#include <QString>

class QLabel;
class QWidget;

// Sets `text` on `label` as plain text.
void setPlainText(QLabel *label, const QString &text);
// A tooltip that shows `text` verbatim; screen readers get `text` as the
// description, not the escaped markup.
void setPlainToolTip(QWidget *widget, const QString &text);
