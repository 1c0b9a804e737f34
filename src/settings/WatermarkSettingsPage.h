#pragma once
// The watermarks section of the settings window: the auto-apply switch and
// the default, the library (select, make default, delete, create) and an
// editor with a live preview of the selected watermark. Every change goes to
// the WatermarkManager or the SettingsManager at once.
#include "decor/WatermarkModel.h"
#include "settings/DecorPageDialogs.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <optional>

class ColorPresetRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SettingLabel;
class SettingsForm;
class SettingsFormSection;
class SettingsManager;
class ThemeSlider;
class WatermarkLibraryRow;
class WatermarkManager;
class WatermarkPreview;

class WatermarkSettingsPage : public QWidget {
    Q_OBJECT
public:
    WatermarkSettingsPage(WatermarkManager &manager, SettingsManager &settings,
                          DecorPageDialogs dialogs = DecorPageDialogs::standard(), QWidget *parent = nullptr);
    ~WatermarkSettingsPage() override;

    // The picked one, else the default, else the first; none for an empty library.
    std::optional<WatermarkModel> selectedWatermark() const;
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    std::optional<WatermarkModel> pendingDelete() const { return m_pendingDelete; }

    void select(const QUuid &id);
    void setDefault(const QUuid &id);
    // Asks through the dialog; confirmDelete() on "删除", else forgets the request.
    void requestDelete(const WatermarkModel &watermark);
    void confirmDelete();
    void createWatermark();

    // What is on screen (tests read the page through these).
    QList<WatermarkLibraryRow *> rows() const { return m_rows; }
    QCheckBox *autoApplySwitch() const { return m_autoApply; }
    SettingLabel *autoApplyLabel() const { return m_autoApplyLabel; }
    QLabel *defaultLabel() const { return m_defaultLabel; }
    QLabel *editorHeader() const { return m_editorHeader; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *textField() const { return m_text; }
    QComboBox *positionPicker() const { return m_position; }
    ThemeSlider *opacitySlider() const { return m_opacity; }
    QLabel *opacityLabel() const { return m_opacityLabel; }
    ColorPresetRow *colorRow() const { return m_color; }
    WatermarkPreview *preview() const { return m_preview; }
    bool hasEditor() const { return m_editorID.has_value(); }

protected:
    // Writes edits still waiting for their coalesced save.
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void syncRows();
    void buildEditor(const WatermarkModel &watermark);
    void syncEditor(const WatermarkModel &watermark);
    void edit(const std::function<void(WatermarkModel &)> &change);

    WatermarkManager &m_manager;
    SettingsManager &m_settings;
    DecorPageDialogs m_dialogs;
    std::optional<QUuid> m_selectedID;
    std::optional<WatermarkModel> m_pendingDelete;

    SettingsForm *m_form;
    QCheckBox *m_autoApply;
    SettingLabel *m_autoApplyLabel;
    QLabel *m_defaultLabel;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    QList<WatermarkLibraryRow *> m_rows;

    // The editor and preview sections, present while a watermark is selected.
    std::optional<QUuid> m_editorID;
    QLabel *m_editorHeader = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_text = nullptr;
    QComboBox *m_position = nullptr;
    ThemeSlider *m_opacity = nullptr;
    QLabel *m_opacityLabel = nullptr;
    ColorPresetRow *m_color = nullptr;
    WatermarkPreview *m_preview = nullptr;
};
