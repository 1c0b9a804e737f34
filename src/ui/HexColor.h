#pragma once
// The one parser of colour texts that users choose (templates, watermarks,
// settings): six hexadecimal digits, optionally after one number sign.
#include <QColor>
#include <QString>
#include <optional>

// Spaces and tabs around the text are ignored (line breaks are not); one
// leading "#" is dropped; the rest must be exactly six characters read as a
// base-16 number (a single leading "+" is allowed, and a "-" only before
// zeros). Returns the opaque sRGB colour of the three bytes, or nothing.
// Callers choose the fallback.
std::optional<QColor> colorFromHex(const QString &text);
