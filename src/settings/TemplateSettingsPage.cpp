/*
 * Builds the template settings page: a top section with the auto-apply switch and the default
 * template's name, then a gallery of cards for the templates that show a header and footer, then a
 * group of lower sections that are always rebuilt together. That group is a gallery of
 * background-only templates when any exist, the editor of the edited template, and the custom
 * fields. sync() runs on every change to the manager or the settings. It updates cards in place,
 * replaces a grid whose ids changed, and queues a rebuild of the lower sections when the
 * background section must appear or disappear or the editor must move to another template. Edits
 * made in the editor go to the manager and come back to the editor through sync().
 */
#include "settings/TemplateSettingsPage.h"

#include "core/SettingsManager.h"
#include "core/SymbolIcon.h"
#include "decor/TemplateManager.h"
#include "settings/AutoApplyHint.h"
#include "settings/CustomFieldsSection.h"
#include "settings/DecorPageParts.h"
#include "settings/SettingsForm.h"
#include "settings/TemplateCard.h"
#include "settings/TemplateEditorSections.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString autoApplySuffix = QStringLiteral("工具栏中只做快速选择。");

// The order of `all` is kept, so cards follow the manager's order.
QList<TemplateModel> group(const QList<TemplateModel> &all, bool showsChrome)
{
    QList<TemplateModel> out;
    for (const TemplateModel &t : all)
        if (t.showsChrome == showsChrome)
            out << t;
    return out;
}

// Three columns of equal stretch; fillGrid places the cards row by row in them.
QGridLayout *makeGrid(QWidget *host)
{
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 10);
    }
    return grid;
}

// The comparison goes by order as well as by ids, so a reordering also counts as a change and
// rebuilds the grid.
bool sameIds(const QList<TemplateCard *> &cards, const QList<TemplateModel> &templates)
{
    if (cards.size() != templates.size())
        return false;
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (cards.at(i)->templ().id != templates.at(i).id)
            return false;
    return true;
}

// A card's own click may be what led here: let it finish first.
void dropLater(QList<TemplateCard *> &cards)
{
    // Removing the parent takes the card out of its grid at once; destruction waits for the event
    // loop.
    for (TemplateCard *card : std::as_const(cards)) {
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards.clear();
}

} // namespace

TemplateSettingsPage::TemplateSettingsPage(TemplateManager &manager, SettingsManager &settings,
                                           DecorPageDialogs dialogs, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_settings(settings), m_dialogs(std::move(dialogs))
{
    m_form = installForm(this);

    auto *automatic = m_form->addSection();
    m_autoApply = makeSwitch(QStringLiteral("自动套用默认模板"), m_settings.settings().template_.autoApply);
    m_autoApplyLabel = new SettingLabel(QStringLiteral("自动套用默认模板"), QString());
    automatic->addRow(m_autoApplyLabel, m_autoApply);
    m_defaultLabel = secondaryLabel(QString(), QStringLiteral("默认模板"));
    automatic->addRow(new QLabel(QStringLiteral("默认模板")), m_defaultLabel);
    // The whole settings value is copied, changed and stored; the settings' changed signal then
    // runs sync().
    connect(m_autoApply, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings changed = m_settings.settings();
        changed.template_.autoApply = on;
        m_settings.setSettings(changed);
    });

    auto *gallery = m_form->addSection(QStringLiteral("模板"));
    m_mainGridHost = new QWidget;
    m_mainGrid = makeGrid(m_mainGridHost);
    gallery->addWideRow(m_mainGridHost);
    QPushButton *create = addItemButton(QStringLiteral("新建模板"));
    gallery->addWideRow(create);
    gallery->setFooter(QStringLiteral("点击卡片进入编辑；悬停卡片可设为默认。"));
    connect(create, &QPushButton::clicked, this, &TemplateSettingsPage::createTemplate);

    connect(&m_manager, &TemplateManager::changed, this, &TemplateSettingsPage::sync);
    connect(&m_settings, &SettingsManager::changed, this, &TemplateSettingsPage::sync);
    // The lower sections are built before the first sync() so that the editor exists when sync()
    // passes it the template.
    rebuildLowerSections();
    sync();
}

TemplateSettingsPage::~TemplateSettingsPage()
{
    // Pending saves are written when the page is destroyed and, below, whenever it is hidden.
    m_manager.flushSave();
}

void TemplateSettingsPage::hideEvent(QHideEvent *event)
{
    m_manager.flushSave();
    QWidget::hideEvent(event);
}

// Returns the selected template while it is still stored, otherwise the first template of either
// group. It returns nothing only when there are no templates at all.
std::optional<TemplateModel> TemplateSettingsPage::editedTemplate() const
{
    const QList<TemplateModel> &all = m_manager.templates();
    if (m_editingID)
        for (const TemplateModel &t : all)
            if (t.id == *m_editingID)
                return t;
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

void TemplateSettingsPage::select(const QUuid &id)
{
    m_editingID = id;
    sync();
}

void TemplateSettingsPage::createTemplate()
{
    TemplateModel templ;
    templ.name = QStringLiteral("未命名模板");
    templ.background = TemplateBackground::solid(QStringLiteral("#F5F5F7"));
    templ.textStyle = TemplateTextStyle::automatic;
    templ.padding = 26;
    templ.enabledFields = {QStringLiteral("日期"), QStringLiteral("用户名"), QStringLiteral("设备名称")};
    templ.showsChrome = true;
    // The id is set as the selection before add(), so the sync() run by the manager's changed
    // signal already shows the new template as edited.
    m_editingID = templ.id;
    m_manager.add(templ);
    sync();
}

void TemplateSettingsPage::duplicate(const TemplateModel &templ)
{
    TemplateModel copy = templ;
    // If the id is no longer stored, the copy is made from the template as it was passed in.
    for (const TemplateModel &stored : m_manager.templates())
        if (stored.id == templ.id)
            copy = stored; // the stored record, not the one last drawn
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" 副本");
    m_manager.add(copy);
}

void TemplateSettingsPage::setDefault(const QUuid &id)
{
    m_settings.update([&id](AppSettings &s) { s.template_.defaultTemplateID = id; });
}

void TemplateSettingsPage::requestDelete(const TemplateModel &templ)
{
    // A missing confirmDelete hook counts as a refusal, and the pending template is cleared.
    m_pendingDelete = templ;
    // A short title (window managers cut long ones); the question names the 模板.
    const QString question = QStringLiteral("删除模板「") + templ.name + QStringLiteral("」？");
    const bool confirmed =
        m_dialogs.confirmDelete && m_dialogs.confirmDelete(this, QStringLiteral("删除模板"), question);
    if (confirmed)
        confirmDelete();
    else
        m_pendingDelete.reset();
}

void TemplateSettingsPage::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    const QUuid id = m_pendingDelete->id;
    // A deleted default or selection is cleared first, so editedTemplate() falls back to the first
    // remaining template.
    if (m_settings.settings().template_.defaultTemplateID == id)
        m_settings.update([](AppSettings &s) { s.template_.defaultTemplateID.reset(); });
    if (m_editingID == id)
        m_editingID.reset();
    m_manager.remove(id);
    m_pendingDelete.reset();
    sync();
}

TemplateCard *TemplateSettingsPage::makeCard(const TemplateModel &templ)
{
    // Cards start neither selected nor default; syncCards sets their real state.
    auto *card = new TemplateCard(templ, false, false);
    const QUuid id = templ.id;
    // Menu items and buttons of the card run after the click: the answer may rebuild the gallery.
    const auto later = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    // Selecting and setting the default run at once. Duplicating and deleting are queued, and read
    // the card's template at click time.
    card->action = [this, id] { select(id); };
    card->onSetDefault = [this, id] { setDefault(id); };
    card->onDuplicate = [this, card, later] {
        const TemplateModel t = card->templ();
        later([this, t] { duplicate(t); });
    };
    card->onDelete = [this, card, later] {
        const TemplateModel t = card->templ();
        later([this, t] { requestDelete(t); });
    };
    return card;
}

void TemplateSettingsPage::fillGrid(QGridLayout *grid, QList<TemplateCard *> &cards,
                                    const QList<TemplateModel> &templates)
{
    dropLater(cards);
    for (qsizetype i = 0; i < templates.size(); ++i) {
        TemplateCard *card = makeCard(templates.at(i));
        // Three cards per row: for example, index 4 goes to row 1, column 1.
        grid->addWidget(card, int(i / 3), int(i % 3));
        cards << card;
    }
}

void TemplateSettingsPage::syncCards(QList<TemplateCard *> &cards, const QList<TemplateModel> &templates)
{
    const auto edited = editedTemplate();
    const auto defaultID = m_settings.settings().template_.defaultTemplateID;
    // The cards and the templates can differ in number while a rebuild is queued, so only the
    // shorter length is used.
    for (qsizetype i = 0; i < std::min(cards.size(), templates.size()); ++i) {
        const TemplateModel &t = templates.at(i);
        cards.at(i)->setState(t, edited && edited->id == t.id, defaultID && *defaultID == t.id);
    }
}

void TemplateSettingsPage::rebuildLowerSections()
{
    // Sections after the gallery: backgrounds (when any), the editor's two, custom fields.
    m_editor.reset();
    m_editorID.reset();
    m_backgroundGrid = nullptr;
    dropLater(m_backgroundCards);
    delete m_customFields;
    m_customFields = nullptr;
    // Everything from the third section on is removed; the auto-apply section and the main gallery
    // stay. The editor and the custom fields section are released first.
    m_form->removeSectionsFrom(2);

    const QList<TemplateModel> backgrounds = group(m_manager.templates(), false);
    m_hasBackgroundSection = !backgrounds.isEmpty();
    if (m_hasBackgroundSection) {
        auto *section = m_form->addSection(QStringLiteral("美化背景"));
        auto *host = new QWidget;
        m_backgroundGrid = makeGrid(host);
        section->addWideRow(host);
        fillGrid(m_backgroundGrid, m_backgroundCards, backgrounds);
    }
    if (const auto edited = editedTemplate()) {
        m_editorID = edited->id;
        m_editor = std::make_unique<TemplateEditorSections>(
            m_manager, m_settings, m_dialogs, m_form, *edited,
            [this](const TemplateModel &t) { requestDelete(t); });
    }
    // The custom fields section always comes last, after the editor's two sections.
    m_customFields = new CustomFieldsSection(m_settings, m_form->addSection(QStringLiteral("自定义字段")), this);
}

void TemplateSettingsPage::sync()
{
    const QList<TemplateModel> &all = m_manager.templates();
    const TemplateSettings &ts = m_settings.settings().template_;
    // Only when it changed: a new text relays the whole form out.
    const QString hint = autoApplyHint(HotkeyAction::captureWithTemplate, autoApplySuffix, hotkeyLookups(m_settings));
    if (m_autoApplyLabel->subtitle() != hint)
        m_autoApplyLabel->setSubtitle(hint);
    if (m_autoApply->isChecked() != ts.autoApply) {
        const QSignalBlocker block(m_autoApply);
        m_autoApply->setChecked(ts.autoApply);
    }
    const auto fallback = m_manager.defaultTemplate();
    // The label shows the manager's default template, or "无" when there is none.
    m_defaultLabel->setText(fallback ? fallback->name : QStringLiteral("无"));

    const QList<TemplateModel> main = group(all, true);
    // The cards are rebuilt only when the id list changes; otherwise they only get new state.
    if (!sameIds(m_mainCards, main))
        fillGrid(m_mainGrid, m_mainCards, main);
    m_mainGridHost->setVisible(!main.isEmpty());
    syncCards(m_mainCards, main);

    const QList<TemplateModel> backgrounds = group(all, false);
    const auto edited = editedTemplate();
    const bool editorMoved = (edited ? std::optional<QUuid>(edited->id) : std::nullopt) != m_editorID;
    // The first test is true when the section exists although no background templates remain, or
    // when it is missing although some exist. m_rebuildQueued lets several syncs in one event
    // share a single rebuild.
    if (backgrounds.isEmpty() == m_hasBackgroundSection || editorMoved) {
        // After the current event: the switch or button that led here may sit in those sections.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_rebuildQueued = false;
                rebuildLowerSections();
                sync();
            }, Qt::QueuedConnection);
        }
    } else if (!sameIds(m_backgroundCards, backgrounds)) {
        fillGrid(m_backgroundGrid, m_backgroundCards, backgrounds);
    }
    // While a rebuild is queued the background cards will be replaced, so they are not updated.
    if (!m_rebuildQueued)
        syncCards(m_backgroundCards, backgrounds);
    // The editor is updated only while it still shows the edited template's id; otherwise the
    // queued rebuild makes a new editor.
    if (m_editor && edited && edited->id == m_editor->templ().id)
        m_editor->setTemplate(*edited);
}
