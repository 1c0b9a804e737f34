#pragma once
// The editing form of one template on the template page: a preview section
// headed "编辑「name」" and the controls (name, background, logo, text
// colour, margin, corner radius, shadow, border, header and footer, footer
// fields, duplicate and delete). Each control reads the template's current
// record from the manager, changes its one field and stores it at once.
#include "core/AppSettings.h"
#include "decor/TemplateModel.h"
#include "settings/DecorPageDialogs.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class FlowLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SettingsForm;
class SettingsFormSection;
class SettingsManager;
class TemplateCanvasPreview;
class TemplateManager;
class ThemeSegmented;
class ThemeSlider;

// The four built-in field names, then the custom fields' names trimmed of
// horizontal white space as they are published, leaving out empty ones and
// the built-in names; custom duplicates stay (two chips that switch the same
// name).
QStringList templateFieldChoices(const QList<CustomField> &customFields);

// The four background presets of the editor, in order.
const QList<TemplateBackground> &templateBackgroundPresets();

class TemplateEditorSections : public QObject {
    Q_OBJECT
public:
    // Adds the two sections at the end of `form`. `requestDelete` is the
    // page's delete, which asks first.
    TemplateEditorSections(TemplateManager &manager, SettingsManager &settings, const DecorPageDialogs &dialogs,
                           SettingsForm *form, const TemplateModel &templ,
                           std::function<void(const TemplateModel &)> requestDelete, QObject *parent = nullptr);

    const TemplateModel &templ() const { return m_template; }
    // Shows the stored value (the same id) without writing anything.
    void setTemplate(const TemplateModel &templ);

    void importLogo();
    void removeLogo();
    void duplicateTemplate();
    void setField(const QString &name, bool enabled);
    QStringList fieldChoices() const;
    // One field of the current record, then update.
    void edit(const std::function<void(TemplateModel &)> &change);

    // What is on screen.
    QLabel *header() const { return m_header; }
    TemplateCanvasPreview *preview() const { return m_preview; }
    QLineEdit *nameField() const { return m_name; }
    QList<QPushButton *> backgroundSwatches() const { return m_swatches; }
    QLabel *logoThumbnail() const { return m_logoThumb; }
    QPushButton *chooseLogoButton() const { return m_chooseLogo; }
    QPushButton *removeLogoButton() const { return m_removeLogo; }
    ThemeSegmented *textStylePicker() const { return m_textStyle; }
    ThemeSlider *paddingSlider() const { return m_padding; }
    QLabel *paddingLabel() const { return m_paddingLabel; }
    ThemeSlider *cornerSlider() const { return m_corner; }
    QLabel *cornerLabel() const { return m_cornerLabel; }
    QCheckBox *shadowSwitch() const { return m_shadow; }
    QCheckBox *borderSwitch() const { return m_border; }
    QCheckBox *chromeSwitch() const { return m_chrome; }
    QList<QPushButton *> fieldChips() const { return m_chips; }
    QPushButton *duplicateButton() const { return m_duplicate; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void sync();
    void syncChips();

    TemplateManager &m_manager;
    SettingsManager &m_settings;
    DecorPageDialogs m_dialogs;
    TemplateModel m_template;
    std::function<void(const TemplateModel &)> m_requestDelete;

    QLabel *m_header;
    TemplateCanvasPreview *m_preview;
    QLineEdit *m_name;
    QList<QPushButton *> m_swatches;
    QLabel *m_logoThumb;
    QPushButton *m_chooseLogo, *m_removeLogo;
    ThemeSegmented *m_textStyle;
    ThemeSlider *m_padding, *m_corner;
    QLabel *m_paddingLabel, *m_cornerLabel;
    QCheckBox *m_shadow, *m_border, *m_chrome;
    QWidget *m_chipHost;
    FlowLayout *m_chipLayout;
    QList<QPushButton *> m_chips;
    QStringList m_chipNames;
    QPushButton *m_duplicate, *m_delete;
};
