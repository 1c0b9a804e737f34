#pragma once
// The templates section of the settings window: the auto-apply switch and the
// default, a gallery of template cards (and one of plain backgrounds), the
// editor of the template picked in the gallery and the custom text fields.
// Every change goes to the TemplateManager or the SettingsManager at once.
#include "decor/TemplateModel.h"
#include "settings/DecorPageDialogs.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class CustomFieldsSection;
class QCheckBox;
class QGridLayout;
class QLabel;
class SettingLabel;
class SettingsForm;
class SettingsManager;
class TemplateCard;
class TemplateEditorSections;
class TemplateManager;

class TemplateSettingsPage : public QWidget {
    Q_OBJECT
public:
    TemplateSettingsPage(TemplateManager &manager, SettingsManager &settings,
                         DecorPageDialogs dialogs = DecorPageDialogs::standard(), QWidget *parent = nullptr);
    ~TemplateSettingsPage() override;

    // The picked template, else the first of the list; none for an empty list.
    std::optional<TemplateModel> editedTemplate() const;
    std::optional<QUuid> editingID() const { return m_editingID; }
    std::optional<TemplateModel> pendingDelete() const { return m_pendingDelete; }

    void select(const QUuid &id);
    void createTemplate();
    void duplicate(const TemplateModel &templ);
    void setDefault(const QUuid &id);
    // Asks through the dialog; confirmDelete() on "删除", else forgets the request.
    void requestDelete(const TemplateModel &templ);
    void confirmDelete();

    // What is on screen.
    QCheckBox *autoApplySwitch() const { return m_autoApply; }
    SettingLabel *autoApplyLabel() const { return m_autoApplyLabel; }
    QLabel *defaultLabel() const { return m_defaultLabel; }
    QList<TemplateCard *> mainCards() const { return m_mainCards; }
    QList<TemplateCard *> backgroundCards() const { return m_backgroundCards; }
    bool hasBackgroundSection() const { return m_hasBackgroundSection; }
    // The editor of the edited template; null without one.
    TemplateEditorSections *editor() const { return m_editor.get(); }
    CustomFieldsSection *customFields() const { return m_customFields; }
    SettingsForm *form() const { return m_form; }

protected:
    // Writes edits still waiting for their coalesced save.
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void rebuildLowerSections();
    void fillGrid(QGridLayout *grid, QList<TemplateCard *> &cards, const QList<TemplateModel> &group);
    void syncCards(QList<TemplateCard *> &cards, const QList<TemplateModel> &group);
    TemplateCard *makeCard(const TemplateModel &templ);

    TemplateManager &m_manager;
    SettingsManager &m_settings;
    DecorPageDialogs m_dialogs;
    std::optional<QUuid> m_editingID;
    std::optional<TemplateModel> m_pendingDelete;

    SettingsForm *m_form;
    QCheckBox *m_autoApply;
    SettingLabel *m_autoApplyLabel;
    QLabel *m_defaultLabel;
    QWidget *m_mainGridHost;
    QGridLayout *m_mainGrid;
    QList<TemplateCard *> m_mainCards;
    QGridLayout *m_backgroundGrid = nullptr;
    QList<TemplateCard *> m_backgroundCards;
    bool m_hasBackgroundSection = false;
    bool m_rebuildQueued = false;
    std::unique_ptr<TemplateEditorSections> m_editor;
    std::optional<QUuid> m_editorID;
    CustomFieldsSection *m_customFields = nullptr;
};
