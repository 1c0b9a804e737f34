#pragma once
// The general page: start at login, keep running in the tray, capture sound,
// copy after capture, and whether the screen can be read.
#include "settings/SettingsContext.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class SettingLabel;

class GeneralSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);

    bool hasScreenAccess() const { return m_hasScreenAccess; }
    // Reads the screen-access probe again and redraws the permission row.
    void refreshScreenAccess();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateAccessRow();
    void syncSwitches();

    SettingsContext m_context;
    bool m_hasScreenAccess = false;
    QCheckBox *m_launchAtLogin, *m_keepRunning, *m_playSound, *m_autoCopy;
    SettingLabel *m_accessLabel;
    QWidget *m_granted;     // the check mark and "可用", in green
    QLabel *m_grantedMark;
    QLabel *m_grantedLabel;
    QPushButton *m_reasonButton;
};
