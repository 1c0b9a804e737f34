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

QPalette Theme::widgetPalette(Appearance appearance, QPalette palette)
{
    const auto c = [appearance](const ThemeColor &color) { return color.resolve(appearance); };
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c(background));
        palette.setColor(group, QPalette::WindowText, c(text));
        palette.setColor(group, QPalette::Base, c(surface));
        palette.setColor(group, QPalette::AlternateBase, c(backgroundAlt));
        palette.setColor(group, QPalette::Text, c(text));
        palette.setColor(group, QPalette::Button, c(surface));
        palette.setColor(group, QPalette::ButtonText, c(text));
        palette.setColor(group, QPalette::PlaceholderText, c(text55));
        palette.setColor(group, QPalette::ToolTipBase, c(surface));
        palette.setColor(group, QPalette::ToolTipText, c(text));
    }
    // Disabled text stays readable but clearly fainter.
    palette.setColor(QPalette::Disabled, QPalette::Window, c(background));
    palette.setColor(QPalette::Disabled, QPalette::Base, c(background));
    palette.setColor(QPalette::Disabled, QPalette::Button, c(background));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(text55));
    return palette;
}
