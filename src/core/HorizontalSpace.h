#pragma once
// The one rule for names and texts typed by the user: blank means nothing but
// horizontal white space, that is tabs and every Unicode space separator
// (" ", U+00A0, U+3000, ...). Line breaks are content and stay.
#include <QString>

bool isHorizontalSpace(QChar c);
// `text` without horizontal white space at either end.
QString trimHorizontal(const QString &text);
// True when `text` holds nothing but horizontal white space.
bool isHorizontallyBlank(const QString &text);
