#include "settings/WatermarkSettingsPage.h"

#include "core/SettingsManager.h"
#include "core/SymbolIcon.h"
#include "decor/WatermarkManager.h"
#include "settings/AutoApplyHint.h"
#include "settings/DecorPageParts.h"
#include "settings/SettingsForm.h"
#include "settings/WatermarkLibraryRow.h"
#include "settings/WatermarkPreview.h"
#include "ui/ColorPresetRow.h"
#include "ui/PercentText.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString autoApplySuffix = QStringLiteral("工具栏内只切换启用与否。");

// The header label a form section was built with.
QLabel *sectionHeader(SettingsFormSection *section)
{
    return section->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

QString editorTitle(const WatermarkModel &watermark)
{
    return QStringLiteral("编辑「") + displayName(watermark) + QStringLiteral("」");
}

void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    // Setting the same text would move the cursor of the field being typed in.
    if (field->text() != text)
        field->setText(text);
}

} // namespace

WatermarkSettingsPage::WatermarkSettingsPage(WatermarkManager &manager, SettingsManager &settings,
                                             DecorPageDialogs dialogs, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_settings(settings), m_dialogs(std::move(dialogs))
{
    m_form = installForm(this);

    auto *automatic = m_form->addSection();
    m_autoApply = makeSwitch(QStringLiteral("截图后自动添加"), m_settings.settings().watermark.autoApply);
    m_autoApplyLabel = new SettingLabel(QStringLiteral("截图后自动添加"), QString());
    automatic->addRow(m_autoApplyLabel, m_autoApply);
    m_defaultLabel = secondaryLabel(QString(), QStringLiteral("默认水印"));
    automatic->addRow(new QLabel(QStringLiteral("默认水印")), m_defaultLabel);
    connect(m_autoApply, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings changed = m_settings.settings();
        changed.watermark.autoApply = on;
        m_settings.setSettings(changed);
    });

    auto *library = m_form->addSection(QStringLiteral("水印库"));
    m_rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    library->addWideRow(m_rowsHost);
    QPushButton *create = addItemButton(QStringLiteral("新建水印"));
    library->addWideRow(create);
    library->setFooter(QStringLiteral("悬停列表行可设为默认或删除；默认水印用于自动添加。"));
    connect(create, &QPushButton::clicked, this, &WatermarkSettingsPage::createWatermark);

    connect(&m_manager, &WatermarkManager::changed, this, &WatermarkSettingsPage::sync);
    connect(&m_settings, &SettingsManager::changed, this, &WatermarkSettingsPage::sync);
    sync();
}

WatermarkSettingsPage::~WatermarkSettingsPage()
{
    m_manager.flushSave();
}

void WatermarkSettingsPage::hideEvent(QHideEvent *event)
{
    m_manager.flushSave();
    QWidget::hideEvent(event);
}

std::optional<WatermarkModel> WatermarkSettingsPage::selectedWatermark() const
{
    const QList<WatermarkModel> &all = m_manager.watermarks();
    if (m_selectedID)
        for (const WatermarkModel &w : all)
            if (w.id == *m_selectedID)
                return w;
    if (auto fallback = m_manager.defaultWatermark())
        return fallback;
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

void WatermarkSettingsPage::select(const QUuid &id)
{
    m_selectedID = id;
    sync();
}

void WatermarkSettingsPage::setDefault(const QUuid &id)
{
    m_settings.update([&id](AppSettings &s) { s.watermark.defaultWatermarkID = id; });
}

void WatermarkSettingsPage::requestDelete(const WatermarkModel &watermark)
{
    m_pendingDelete = watermark;
    // A short title (window managers cut long ones); the question names the 水印.
    const QString question = QStringLiteral("删除水印「") + watermark.name + QStringLiteral("」？");
    const bool confirmed =
        m_dialogs.confirmDelete && m_dialogs.confirmDelete(this, QStringLiteral("删除水印"), question);
    if (confirmed)
        confirmDelete();
    else
        m_pendingDelete.reset();
}

void WatermarkSettingsPage::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    const QUuid id = m_pendingDelete->id;
    m_pendingDelete.reset();
    if (m_settings.settings().watermark.defaultWatermarkID == id)
        m_settings.update([](AppSettings &s) { s.watermark.defaultWatermarkID.reset(); });
    if (m_selectedID == id)
        m_selectedID.reset();
    m_manager.remove(id);
    sync();
}

void WatermarkSettingsPage::createWatermark()
{
    WatermarkModel watermark;
    watermark.name = QStringLiteral("未命名水印");
    watermark.text = QStringLiteral("© {{用户名}}");
    m_selectedID = watermark.id;
    m_manager.add(watermark);
    sync();
}

void WatermarkSettingsPage::edit(const std::function<void(WatermarkModel &)> &change)
{
    if (m_editorID)
        editStoredRecord(m_manager, m_manager.watermarks(), *m_editorID, change);
}

void WatermarkSettingsPage::sync()
{
    // Only when it changed: a new text relays the whole form out.
    const QString hint = autoApplyHint(HotkeyAction::captureWithWatermark, autoApplySuffix, hotkeyLookups(m_settings));
    if (m_autoApplyLabel->subtitle() != hint)
        m_autoApplyLabel->setSubtitle(hint);
    if (m_autoApply->isChecked() != m_settings.settings().watermark.autoApply) {
        const QSignalBlocker block(m_autoApply);
        m_autoApply->setChecked(m_settings.settings().watermark.autoApply);
    }
    const auto fallback = m_manager.defaultWatermark();
    m_defaultLabel->setText(fallback ? displayName(*fallback) : QStringLiteral("无"));
    syncRows();

    const auto selected = selectedWatermark();
    if (!selected) {
        if (m_editorID) {
            m_form->removeSectionsFrom(2);
            m_editorID.reset();
            m_editorHeader = nullptr;
            m_name = m_text = nullptr;
            m_position = nullptr;
            m_opacity = nullptr;
            m_opacityLabel = nullptr;
            m_color = nullptr;
            m_preview = nullptr;
        }
        return;
    }
    if (m_editorID != selected->id)
        buildEditor(*selected);
    syncEditor(*selected);
}

void WatermarkSettingsPage::syncRows()
{
    const QList<WatermarkModel> &all = m_manager.watermarks();
    const auto selected = selectedWatermark();
    const auto defaultID = m_settings.settings().watermark.defaultWatermarkID;
    bool sameIds = m_rows.size() == all.size();
    for (qsizetype i = 0; sameIds && i < all.size(); ++i)
        sameIds = m_rows.at(i)->watermark().id == all.at(i).id;
    if (!sameIds) {
        // Later: the click that led here may still be running in one of them.
        for (WatermarkLibraryRow *row : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (const WatermarkModel &w : all) {
            auto *row = new WatermarkLibraryRow(w, false, false, m_rowsHost);
            const QUuid id = w.id;
            row->onSelect = [this, id] { select(id); };
            row->onSetDefault = [this, id] { setDefault(id); };
            // After the click returns: the dialog and the delete rebuild the rows.
            row->onDelete = [this, row] {
                const WatermarkModel watermark = row->watermark();
                QMetaObject::invokeMethod(this, [this, watermark] { requestDelete(watermark); }, Qt::QueuedConnection);
            };
            m_rowsLayout->addWidget(row);
            m_rows << row;
        }
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        const WatermarkModel &w = all.at(i);
        m_rows.at(i)->setState(w, selected && selected->id == w.id, defaultID && *defaultID == w.id);
    }
}

void WatermarkSettingsPage::buildEditor(const WatermarkModel &watermark)
{
    m_form->removeSectionsFrom(2);
    m_editorID = watermark.id;

    auto *editor = m_form->addSection(editorTitle(watermark));
    m_editorHeader = sectionHeader(editor);
    if (m_editorHeader)
        m_editorHeader->setTextFormat(Qt::PlainText); // it holds the watermark's name
    m_name = new QLineEdit;
    m_name->setAccessibleName(QStringLiteral("名称"));
    editor->addRow(new QLabel(QStringLiteral("名称")), m_name);
    m_text = new QLineEdit;
    m_text->setPlaceholderText(QStringLiteral("水印文本"));
    m_text->setAccessibleName(QStringLiteral("文本"));
    editor->addRow(new SettingLabel(QStringLiteral("文本"), QStringLiteral("支持 {{用户名}} {{时间}} 等动态变量")), m_text);
    for (QLineEdit *field : {m_name, m_text})
        field->setMinimumWidth(220);
    m_position = new QComboBox;
    m_position->setAccessibleName(QStringLiteral("位置"));
    for (WatermarkPosition p : {WatermarkPosition::topLeft, WatermarkPosition::topRight, WatermarkPosition::bottomLeft,
                                WatermarkPosition::bottomRight, WatermarkPosition::center, WatermarkPosition::tiled})
        m_position->addItem(title(p), QVariant::fromValue(int(p)));
    editor->addRow(new QLabel(QStringLiteral("位置")), m_position);
    m_opacity = new ThemeSlider(watermark.opacity, 0.05, 1.0);
    m_opacity->setAccessibleName(QStringLiteral("透明度"));
    m_opacityLabel = new QLabel;
    editor->addRow(new QLabel(QStringLiteral("透明度")), sliderWithLabel(m_opacity, m_opacityLabel, 40));
    m_color = new ColorPresetRow(watermark.colorHex, watermarkColorPresets());
    m_color->setAccessibleName(QStringLiteral("颜色"));
    editor->addRow(new QLabel(QStringLiteral("颜色")), m_color);

    auto *previewSection = m_form->addSection(QStringLiteral("预览"));
    m_preview = new WatermarkPreview(watermark);
    previewSection->addWideRow(m_preview);
    removeRowInsets(previewSection);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&text](WatermarkModel &w) { w.name = text; });
    });
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&text](WatermarkModel &w) { w.text = text; });
    });
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        const auto position = WatermarkPosition(m_position->itemData(index).toInt());
        edit([position](WatermarkModel &w) { w.position = position; });
    });
    connect(m_opacity, &ThemeSlider::valueChanged, this, [this](double value) {
        edit([value](WatermarkModel &w) { w.opacity = value; });
    });
    connect(m_color, &ColorPresetRow::colorHexChanged, this, [this](const QString &hex) {
        edit([&hex](WatermarkModel &w) { w.colorHex = hex; });
    });
}

void WatermarkSettingsPage::syncEditor(const WatermarkModel &watermark)
{
    const QString header = editorTitle(watermark);
    if (m_editorHeader) {
        m_editorHeader->setText(header);
        m_editorHeader->setAccessibleName(header);
    }
    setTextIfDifferent(m_name, watermark.name);
    setTextIfDifferent(m_text, watermark.text);
    const int index = m_position->findData(int(watermark.position));
    if (index != m_position->currentIndex()) {
        const QSignalBlocker block(m_position);
        m_position->setCurrentIndex(index);
    }
    if (m_opacity->value() != watermark.opacity)
        m_opacity->setValue(watermark.opacity);
    m_opacityLabel->setText(percentText(watermark.opacity));
    if (m_color->colorHex() != watermark.colorHex)
        m_color->setColorHex(watermark.colorHex);
    m_preview->setWatermark(watermark);
}
