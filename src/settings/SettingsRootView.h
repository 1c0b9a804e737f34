#pragma once
// The settings window: a sidebar of sections in three groups and the page of
// the selected one. The page is built afresh on every selection (a page keeps
// no state across visits; the shortcut recorder is disarmed by leaving).
#include "settings/SettingsContext.h"
#include "settings/SettingsSection.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QVBoxLayout;

class SettingsRootView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRootView(SettingsContext context, SettingsSection initial = SettingsSection::general,
                              QWidget *parent = nullptr);

    SettingsSection selectedSection() const;
    void select(SettingsSection section);
    // The page on show (tests).
    QWidget *currentPage() const { return m_page.data(); }
    QListWidget *sidebar() const { return m_sidebar; }

signals:
    void sectionChanged(SettingsSection section);

private:
    void showPage(SettingsSection section);

    SettingsContext m_context;
    QListWidget *m_sidebar;
    QLabel *m_title;
    QVBoxLayout *m_detail;
    QPointer<QWidget> m_page;
    std::optional<SettingsSection> m_shown;
};
