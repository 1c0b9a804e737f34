#include "ui/Theme.h"

#include <QFontDatabase>
#include <QtMath>

QColor Theme::annotationColor(int index)
{
    Q_ASSERT(index >= 0 && index < int(annotationColors.size()));
    return annotationColors[std::size_t(qBound(0, index, int(annotationColors.size()) - 1))].resolve(Appearance::light);
}

QFont Theme::font(double size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString family = f.family();
    // CJK glyphs come from Noto (fonts-noto-cjk); the system family stays first
    // so Latin text keeps the desktop's look.
    f.setFamilies({family, QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(weight);
    return f;
}
