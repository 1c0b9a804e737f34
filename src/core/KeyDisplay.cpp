#include "core/KeyDisplay.h"

QStringList KeyDisplay::modifierNames(Qt::KeyboardModifiers modifiers)
{
    QStringList names;
    if (modifiers & Qt::ControlModifier)
        names << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        names << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        names << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        names << QStringLiteral("Super");
    return names;
}

QStringList KeyDisplay::parts(Qt::KeyboardModifiers modifiers, const QString &key)
{
    QStringList all = modifierNames(modifiers);
    if (!key.isEmpty())
        all << key;
    return all;
}

QString KeyDisplay::text(Qt::KeyboardModifiers modifiers, const QString &key)
{
    return parts(modifiers, key).join(QLatin1Char('+'));
}
