#include "settings/ShortcutRecorder.h"

#include "settings/ShortcutRules.h"

#include "core/SettingsManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QKeyEvent>

ShortcutRecorder::ShortcutRecorder(const SettingsContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    // Quitting while armed must not leave the desktop without our shortcuts
    // registered for the rest of the session's lifetime of this process.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ShortcutRecorder::stopRecording);
    // The user went to another window: no key press will come to us, and
    // every global shortcut would stay let go for as long as the recorder
    // waits. Disarm as on every other way out.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (!isArmed())
            return;
        const auto *page = qobject_cast<const QWidget *>(this->parent());
        const QWindow *own = page ? page->window()->windowHandle() : nullptr;
        if (!focused || focused != own)
            stopRecording();
    });
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

void ShortcutRecorder::startRecording(HotkeyAction action)
{
    stopRecording();
    m_recordingAction = action;
    arm();
}

void ShortcutRecorder::startRecordingSelection(HotkeyAction action)
{
    stopRecording();
    m_recordingSelectionAction = action;
    arm();
}

void ShortcutRecorder::arm()
{
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
        if (m_context.suspendHotkeyGrabs)
            m_context.suspendHotkeyGrabs(true);
    }
    emit changed();
}

void ShortcutRecorder::stopRecording()
{
    const bool wasArmed = isArmed() || m_filterInstalled;
    m_recordingAction.reset();
    m_recordingSelectionAction.reset();
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
        if (m_context.suspendHotkeyGrabs)
            m_context.suspendHotkeyGrabs(false);
    }
    if (wasArmed)
        emit changed();
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep every shortcut of the window from taking the key: it is ours.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return true;
    if (m_recordingAction)
        return handleHotkeyEvent(key);
    if (m_recordingSelectionAction)
        return handleSelectionKeyEvent(key);
    return QObject::eventFilter(watched, event);
}

std::optional<HotkeyAction> ShortcutRecorder::actionWith(const Hotkey &hotkey, HotkeyAction except) const
{
    if (!m_context.settings)
        return std::nullopt;
    for (HotkeyAction other : allHotkeyActions())
        if (other != except && m_context.settings->hotkey(other) == hotkey)
            return other;
    return std::nullopt;
}

QString ShortcutRecorder::sharedToast(HotkeyAction holder)
{
    return QStringLiteral("该组合键已用于「%1」，两项已标红").arg(title(holder));
}

QString ShortcutRecorder::heldToast(HotkeyAction holder)
{
    return QStringLiteral("该组合键已被「%1」占用").arg(title(holder));
}

QList<quint32> ShortcutRecorder::levelsOf(const QKeyEvent *event) const
{
    QList<quint32> levels;
    if (m_context.keysymsOfKeycode && event->nativeScanCode() != 0)
        levels = m_context.keysymsOfKeycode(event->nativeScanCode());
    if (levels.isEmpty() && event->nativeVirtualKey() != 0)
        levels << event->nativeVirtualKey(); // no keyboard map: the symbol the event carries
    return levels;
}

void ShortcutRecorder::toast(const QString &text, const QString &icon) const
{
    if (m_context.showToast)
        m_context.showToast(text, icon);
}

bool ShortcutRecorder::handleHotkeyEvent(QKeyEvent *event)
{
    if (!m_recordingAction)
        return false;
    const HotkeyAction action = *m_recordingAction;
    const auto result =
        ShortcutRules::combinationForKey(levelsOf(event), Hotkey::carbonModifiersFrom(event->modifiers()));
    switch (result.kind) {
    case ShortcutRules::CombinationResult::ignore:
        return true;
    case ShortcutRules::CombinationResult::needsModifier:
        toast(ShortcutRules::modifierToast(), QStringLiteral("keyboard"));
        return true;
    case ShortcutRules::CombinationResult::clear:
    case ShortcutRules::CombinationResult::bind:
        break;
    }
    const bool bind = result.kind == ShortcutRules::CombinationResult::bind;
    // One of our own actions already has it: the user is told which, rather
    // than blaming another program.
    const std::optional<HotkeyAction> holder = bind ? actionWith(result.hotkey, action) : std::nullopt;
    // Grabs back first, so the desktop's answer to the new one is the real one.
    stopRecording();
    const bool ok = m_context.rebindHotkey ? m_context.rebindHotkey(action, result.hotkey) : false;
    if (holder)
        toast(ok ? sharedToast(*holder) : heldToast(*holder), QStringLiteral("keyboard"));
    else if (!ok && bind)
        toast(refusedToast, QStringLiteral("keyboard"));
    if (!ok && bind)
        startRecording(action);
    emit changed();
    return true;
}

bool ShortcutRecorder::handleSelectionKeyEvent(QKeyEvent *event)
{
    if (!m_recordingSelectionAction)
        return false;
    const HotkeyAction action = *m_recordingSelectionAction;
    const auto result = ShortcutRules::letterForKey(levelsOf(event));
    switch (result.kind) {
    case ShortcutRules::LetterResult::ignore:
        return true;
    case ShortcutRules::LetterResult::reservedLetter:
        toast(reservedLetterToast, QStringLiteral("eyedropper"));
        return true;
    case ShortcutRules::LetterResult::clear:
        stopRecording();
        if (m_context.rebindSelectionKey)
            m_context.rebindSelectionKey(action, std::nullopt);
        break;
    case ShortcutRules::LetterResult::bind:
        stopRecording();
        if (m_context.rebindSelectionKey)
            m_context.rebindSelectionKey(action, result.letter);
        break;
    }
    emit changed();
    return true;
}
