#pragma once
// The armed state of the shortcut page: which action's combination or overlay
// letter the next key press records. While armed it filters every key press
// of the application, and every global grab is let go so the pressed
// combination reaches it rather than firing its action; disarming grabs them
// again. At most one recorder is armed.
#include "core/Hotkey.h"
#include "settings/SettingsContext.h"

#include <QObject>
#include <optional>

class QKeyEvent;

class ShortcutRecorder : public QObject
{
    Q_OBJECT
public:
    explicit ShortcutRecorder(const SettingsContext &context, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    std::optional<HotkeyAction> recordingAction() const { return m_recordingAction; }
    std::optional<HotkeyAction> recordingSelectionAction() const { return m_recordingSelectionAction; }
    bool isArmed() const { return m_recordingAction || m_recordingSelectionAction; }

    void startRecording(HotkeyAction action);
    void startRecordingSelection(HotkeyAction action);
    void stopRecording();

    // The recorders; true when the key was consumed.
    bool handleHotkeyEvent(QKeyEvent *event);
    bool handleSelectionKeyEvent(QKeyEvent *event);

    static inline const QString refusedToast = QStringLiteral("该组合键已被其他程序占用");
    // The combination is another of our actions': stored and both rows red /
    // refused and not stored.
    static QString sharedToast(HotkeyAction holder);
    static QString heldToast(HotkeyAction holder);
    static inline const QString reservedLetterToast = QStringLiteral("R / H 已被截图内取色占用，请换一个字母");

signals:
    // Armed, disarmed or something stored: the rows need redrawing.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<quint32> levelsOf(const QKeyEvent *event) const;
    // The other action whose effective combination is `hotkey`, if any.
    std::optional<HotkeyAction> actionWith(const Hotkey &hotkey, HotkeyAction except) const;
    void arm();
    void toast(const QString &text, const QString &icon) const;

    SettingsContext m_context;
    std::optional<HotkeyAction> m_recordingAction;
    std::optional<HotkeyAction> m_recordingSelectionAction;
    bool m_filterInstalled = false;
};
