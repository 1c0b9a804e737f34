#include "decor/WatermarkManager.h"

#include "core/Log.h"
#include "core/SettingsManager.h"
#include "decor/WatermarkRenderer.h"
#include "platform/XdgPaths.h"

WatermarkManager::WatermarkManager(SettingsManager &settings, QObject *parent)
    : WatermarkManager(settings, defaultFilePath(), parent)
{
}

WatermarkManager::WatermarkManager(SettingsManager &settings, const QString &filePath, QObject *parent)
    : QObject(parent), m_settings(settings), m_store(filePath)
{
    startUp();
}

QString WatermarkManager::defaultFilePath()
{
    return XdgPaths::appDataDir() + QStringLiteral("/watermarks.json");
}

void WatermarkManager::save() const
{
    m_pendingSave.cancel(); // this write takes the pending change too
    m_store.save(m_watermarks);
}

void WatermarkManager::startUp()
{
    m_watermarks = m_store.load().value_or(QList<WatermarkModel>());
    if (m_watermarks.isEmpty()) {
        m_watermarks = WatermarkModel::presets();
        save();
    } else {
        // Older versions stored the built-in watermarks in white; make them black.
        bool changedColour = false;
        for (WatermarkModel &w : m_watermarks) {
            if (w.colorHex != QLatin1String("#FFFFFF"))
                continue;
            for (const WatermarkModel &preset : WatermarkModel::presets()) {
                if (preset.name == w.name && preset.text == w.text) {
                    w.colorHex = QStringLiteral("#000000");
                    changedColour = true;
                    break;
                }
            }
        }
        if (changedColour)
            save();
    }
    if (!m_settings.settings().watermark.defaultWatermarkID && m_watermarks.size() >= 2) {
        const QUuid second = m_watermarks.at(1).id;
        m_settings.update([&](AppSettings &s) { s.watermark.defaultWatermarkID = second; });
    }
}

void WatermarkManager::setWatermarks(const QList<WatermarkModel> &watermarks)
{
    if (watermarks == m_watermarks)
        return;
    m_watermarks = watermarks;
    emit changed();
}

std::optional<WatermarkModel> WatermarkManager::defaultWatermark() const
{
    const auto id = m_settings.settings().watermark.defaultWatermarkID;
    if (!id)
        return m_watermarks.isEmpty() ? std::nullopt : std::optional<WatermarkModel>(m_watermarks.first());
    for (const WatermarkModel &w : m_watermarks)
        if (w.id == *id)
            return w;
    return std::nullopt;
}

void WatermarkManager::add(const WatermarkModel &watermark)
{
    m_watermarks.append(watermark);
    emit changed();
    save();
}

void WatermarkManager::remove(const QUuid &id)
{
    m_watermarks.removeIf([&](const WatermarkModel &w) { return w.id == id; });
    emit changed();
    save();
}

void WatermarkManager::update(const WatermarkModel &watermark)
{
    for (WatermarkModel &w : m_watermarks) {
        if (w.id == watermark.id) {
            w = watermark;
            emit changed();
            save();
            return;
        }
    }
}

void WatermarkManager::updateDeferringSave(const WatermarkModel &watermark)
{
    for (WatermarkModel &w : m_watermarks) {
        if (w.id == watermark.id) {
            w = watermark;
            emit changed();
            m_pendingSave.schedule();
            return;
        }
    }
}

void WatermarkManager::flushSave()
{
    m_pendingSave.flush();
}

Expected<QImage, WatermarkError> WatermarkManager::apply(const QImage &image, const WatermarkModel &watermark,
                                                         double scale) const
{
    auto result = renderWatermarkImage(image, watermark, scale);
    if (!result)
        return unexpected(WatermarkError{});
    qCInfo(lcWatermark, "Watermark applied: %s", watermark.name.toUtf8().constData());
    return *result;
}
