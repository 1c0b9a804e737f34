#pragma once
// The app names its symbols the way its design does ("xmark.circle",
// "camera.viewfinder", ...). This table maps each name to a glyph of the
// Material Icons font (Debian: fonts-material-design-icons-iconfont) and
// draws it tinted at any size. An unknown name draws a neutral glyph and is
// logged once.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace SymbolIcon {

// The font family that holds the glyphs.
QString fontFamily();
// True when the font is installed and loaded.
bool fontAvailable();

// True when the name is in the table.
bool isKnown(const QString &symbol);
// Every name of the table (tests, snapshot pages).
QStringList knownSymbols();
// The Material Icons code point the name maps to (the neutral glyph for unknown names).
char32_t codepoint(const QString &symbol);

// Draws the symbol centred in rect, fitted to its smaller side, in color.
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color);
// A square pixmap of `size` logical pixels at the given device pixel ratio.
QPixmap pixmap(const QString &symbol, int size, const QColor &color, qreal devicePixelRatio = 1.0);
// An icon with the symbol drawn at the usual sizes (16 … 64), in color.
QIcon icon(const QString &symbol, const QColor &color);

} // namespace SymbolIcon
