#include "settings/ShortcutRules.h"

#include "platform/X11KeyboardLayout.h"

#include <QHash>

namespace ShortcutRules {
namespace {
constexpr quint32 kEscapeKeysym = 0xff1b;
}

const QList<HotkeyAction> &selectionLetterActions()
{
    static const QList<HotkeyAction> actions{HotkeyAction::captureWithTemplate, HotkeyAction::captureWithWatermark,
                                             HotkeyAction::captureWithAI, HotkeyAction::scrollingCapture,
                                             HotkeyAction::pinClipboard};
    return actions;
}

QSet<HotkeyAction> conflictingActions(const std::function<Hotkey(HotkeyAction)> &hotkeyFor)
{
    QHash<Hotkey, QList<HotkeyAction>> groups;
    for (HotkeyAction action : allHotkeyActions()) {
        const Hotkey hotkey = hotkeyFor(action);
        if (!hotkey.isCleared())
            groups[hotkey] << action;
    }
    QSet<HotkeyAction> red;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        if (it->size() > 1 || it.key().isReserved())
            for (HotkeyAction action : *it)
                red.insert(action);
    return red;
}

CombinationResult combinationForKey(const QList<quint32> &levels, quint32 carbonModifiers)
{
    if (levels.isEmpty())
        return {};
    if (levels.first() == kEscapeKeysym)
        return {CombinationResult::clear, Hotkey::cleared()};
    const auto keyCode = Hotkey::keyCodeForX11Keysym(levels.first());
    if (!keyCode)
        return {};
    if (carbonModifiers == 0)
        return {CombinationResult::needsModifier, {}};
    return {CombinationResult::bind, Hotkey{*keyCode, carbonModifiers}};
}

LetterResult letterForKey(const QList<quint32> &levels)
{
    if (levels.isEmpty())
        return {};
    if (levels.first() == kEscapeKeysym)
        return {LetterResult::clear, {}};
    const QString text = X11KeyboardLayout::textOfKeysym(levels.first()).toUpper();
    if (text.size() != 1 || !text.at(0).isLetter())
        return {};
    if (text == QLatin1String("R") || text == QLatin1String("H"))
        return {LetterResult::reservedLetter, text};
    for (quint32 keysym : levels)
        if (keysym >= '1' && keysym <= '5') // the overlay's colour keys, whatever level types them
            return {};
    return {LetterResult::bind, text};
}

QString modifierName(quint32 carbonBit)
{
    // Core shows a hot key as its parts, modifiers first.
    return Hotkey{0, carbonBit}.displayParts().first();
}

QString modifierToast()
{
    return QStringLiteral("需配合 %1 / %2 / %3 / %4 修饰键")
        .arg(modifierName(Hotkey::cmdKey), modifierName(Hotkey::optionKey), modifierName(Hotkey::controlKey),
             modifierName(Hotkey::shiftKey));
}

} // namespace ShortcutRules
