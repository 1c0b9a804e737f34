#pragma once
// Owns the watermark library ("watermarks.json"): loads it at start, seeds
// the built-in watermarks, answers which one is the default, saves after every
// edit and draws a watermark onto a capture.
#include "core/Expected.h"
#include "core/JSONFileStore.h"
#include "decor/CoalescedSave.h"
#include "decor/WatermarkModel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <optional>

class SettingsManager;

class WatermarkManager : public QObject
{
    Q_OBJECT
public:
    explicit WatermarkManager(SettingsManager &settings, QObject *parent = nullptr);
    WatermarkManager(SettingsManager &settings, const QString &filePath, QObject *parent = nullptr);

    static QString defaultFilePath();

    const QList<WatermarkModel> &watermarks() const { return m_watermarks; }
    void setWatermarks(const QList<WatermarkModel> &watermarks);

    std::optional<WatermarkModel> defaultWatermark() const;

    void add(const WatermarkModel &watermark);
    void remove(const QUuid &id);
    void update(const WatermarkModel &watermark);
    // The same change for the settings pages' controls, which edit on every
    // keystroke and slider step: the file is written at most every 250 ms,
    // and at once by flushSave(), the next add/remove/update, on quit or
    // when the manager goes.
    void updateDeferringSave(const WatermarkModel &watermark);
    void flushSave();

    Expected<QImage, WatermarkError> apply(const QImage &image, const WatermarkModel &watermark, double scale) const;

signals:
    void changed();

private:
    void startUp();
    void save() const;

    SettingsManager &m_settings;
    JSONFileStore<QList<WatermarkModel>> m_store;
    QList<WatermarkModel> m_watermarks;
    mutable CoalescedSave m_pendingSave{[this] { m_store.save(m_watermarks); }};
};
