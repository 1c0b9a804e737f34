#pragma once
// The question before a destructive step (delete an entry, clear the
// history): a warning box whose default button is 取消, so Return or a stray
// Enter never destroys anything; only a click on the destructive button does.
#include <QString>

class QWidget;

// True when the user chose `confirmText`.
bool confirmDestructive(QWidget *parent, const QString &title, const QString &confirmText);
