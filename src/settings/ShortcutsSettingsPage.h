#pragma once
// The shortcuts page: the twelve actions with their global combinations and,
// for five of them, the overlay letter; a click arms the recorder for that
// row. Rows sharing a combination, or alone on a reserved one, show red.
#include "settings/SettingsContext.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;
class SettingsForm;
class SettingsFormSection;
class ShortcutRecorder;

class ShortcutsSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutsSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);
    ~ShortcutsSettingsPage() override;

    ShortcutRecorder &recorder() const { return *m_recorder; }
    // The combination / letter button of an action's row (tests find them by
    // accessible name too: "<title> 快捷键", "<title> 框选后字母").
    QAbstractButton *combinationButton(HotkeyAction action) const;
    QAbstractButton *letterButton(HotkeyAction action) const;
    // The caps each row shows (tests): display parts, or the prompt / "未设置".
    QStringList shownCombination(HotkeyAction action) const;
    bool isShownRed(HotkeyAction action) const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildRows();

    SettingsContext m_context;
    ShortcutRecorder *m_recorder;
    SettingsFormSection *m_rowsSection = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};
