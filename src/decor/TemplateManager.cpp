#include "decor/TemplateManager.h"

#include "core/Log.h"
#include "core/SettingsManager.h"
#include "decor/TemplateRenderer.h"
#include "platform/XdgPaths.h"

TemplateManager::TemplateManager(SettingsManager &settings, QObject *parent)
    : TemplateManager(settings, defaultFilePath(), parent)
{
}

TemplateManager::TemplateManager(SettingsManager &settings, const QString &filePath, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(filePath)
{
    startUp();
}

QString TemplateManager::defaultFilePath()
{
    return XdgPaths::appDataDir() + QStringLiteral("/templates.json");
}

void TemplateManager::save() const
{
    m_pendingSave.cancel(); // this write takes the pending change too
    m_store.save(m_templates);
}

void TemplateManager::startUp()
{
    m_templates = m_store.load().value_or(QList<TemplateModel>());
    if (m_templates.isEmpty()) {
        m_templates = TemplateModel::classicPresets();
        save();
    }
    if (!m_settings.settings().template_.defaultTemplateID && !m_templates.isEmpty()) {
        const QUuid first = m_templates.first().id;
        m_settings.update([&](AppSettings &s) { s.template_.defaultTemplateID = first; });
    }
    const QString retired = QStringLiteral("B站视频封面");
    for (qsizetype i = 0; i < m_templates.size(); ++i) {
        if (m_templates[i].name != retired)
            continue;
        const QUuid removed = m_templates.takeAt(i).id;
        if (m_settings.settings().template_.defaultTemplateID == removed) {
            const std::optional<QUuid> next =
                m_templates.isEmpty() ? std::nullopt : std::optional<QUuid>(m_templates.first().id);
            m_settings.update([&](AppSettings &s) { s.template_.defaultTemplateID = next; });
        }
        save();
        qCInfo(lcTemplate) << "Removed retired builtin template: B站视频封面";
        break;
    }
    repairStaleDefault();
    if (!m_settings.settings().template_.beautifySeeded) {
        const bool hasPlain = std::any_of(m_templates.cbegin(), m_templates.cend(),
                                          [](const TemplateModel &t) { return !t.showsChrome; });
        if (!hasPlain) {
            m_templates += TemplateModel::beautifyPresets();
            save();
            qCInfo(lcTemplate) << "Beautify builtin templates seeded";
        }
        m_settings.update([](AppSettings &s) { s.template_.beautifySeeded = true; });
    }
    bool migrated = false;
    for (TemplateModel &t : m_templates) {
        if (!t.shadow && !t.border) {
            t.shadow = TemplateShadow{24, 0.25, 8};
            t.border = TemplateBorder{0, 12, QStringLiteral("#E0E0E0")};
            migrated = true;
        }
    }
    if (migrated) {
        save();
        qCInfo(lcTemplate) << "Templates migrated: default shadow/corner applied";
    }
}

void TemplateManager::repairStaleDefault()
{
    // A default naming no template would leave the template key and the
    // default action without a template for good; the first one takes over.
    const auto id = m_settings.settings().template_.defaultTemplateID;
    if (!id || std::any_of(m_templates.cbegin(), m_templates.cend(), [&](const TemplateModel &t) { return t.id == *id; }))
        return;
    const std::optional<QUuid> first =
        m_templates.isEmpty() ? std::nullopt : std::optional<QUuid>(m_templates.first().id);
    m_settings.update([&](AppSettings &s) { s.template_.defaultTemplateID = first; });
    qCInfo(lcTemplate) << "Default template repaired";
}

void TemplateManager::setTemplates(const QList<TemplateModel> &templates)
{
    if (templates == m_templates)
        return;
    m_templates = templates;
    emit changed();
}

std::optional<TemplateModel> TemplateManager::defaultTemplate() const
{
    const auto id = m_settings.settings().template_.defaultTemplateID;
    if (!id)
        return m_templates.isEmpty() ? std::nullopt : std::optional<TemplateModel>(m_templates.first());
    for (const TemplateModel &t : m_templates)
        if (t.id == *id)
            return t;
    return std::nullopt;
}

void TemplateManager::add(const TemplateModel &templ)
{
    m_templates.append(templ);
    emit changed();
    save();
}

void TemplateManager::remove(const QUuid &id)
{
    m_templates.removeIf([&](const TemplateModel &t) { return t.id == id; });
    emit changed();
    save();
}

void TemplateManager::update(const TemplateModel &templ)
{
    for (TemplateModel &t : m_templates) {
        if (t.id == templ.id) {
            t = templ;
            emit changed();
            save();
            return;
        }
    }
}

void TemplateManager::updateDeferringSave(const TemplateModel &templ)
{
    for (TemplateModel &t : m_templates) {
        if (t.id == templ.id) {
            t = templ;
            emit changed();
            m_pendingSave.schedule();
            return;
        }
    }
}

void TemplateManager::flushSave()
{
    m_pendingSave.flush();
}

Expected<QImage, TemplateError> TemplateManager::render(const QImage &image, const TemplateModel &templ,
                                                        double scale) const
{
    auto result = renderTemplateImage(image, templ, scale);
    if (!result)
        return unexpected(TemplateError{});
    qCInfo(lcTemplate, "Template rendered: %s → %dx%d", templ.name.toUtf8().constData(), result->width(),
           result->height());
    return *result;
}
