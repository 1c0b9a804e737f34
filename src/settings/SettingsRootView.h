#pragma once
// The settings window: a sidebar of sections and the page of the selected one.
#include "settings/SettingsSection.h"

#include <QWidget>

class QListWidget;
class QStackedWidget;

class SettingsRootView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRootView(SettingsSection initial, QWidget *parent = nullptr);

    SettingsSection selectedSection() const;
    void select(SettingsSection section);

signals:
    void sectionChanged(SettingsSection section);

private:
    QListWidget *m_sidebar;
    QStackedWidget *m_pages;
};
