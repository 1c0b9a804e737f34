#pragma once
// Owns the user's beautify templates ("templates.json"): loads them at start,
// seeds the built-in presets, answers which template is the default, saves
// after every edit and renders a template around a capture.
#include "core/Expected.h"
#include "core/JSONFileStore.h"
#include "decor/CoalescedSave.h"
#include "decor/TemplateModel.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <optional>

class SettingsManager;

class TemplateManager : public QObject
{
    Q_OBJECT
public:
    // Over "templates.json" in the app's data folder.
    explicit TemplateManager(SettingsManager &settings, QObject *parent = nullptr);
    // Over another file (tests).
    TemplateManager(SettingsManager &settings, const QString &filePath, QObject *parent = nullptr);

    static QString defaultFilePath();

    const QList<TemplateModel> &templates() const { return m_templates; }
    // Replaces the list (changed() only when it differs); does not save.
    void setTemplates(const QList<TemplateModel> &templates);

    // The template named by the default-template setting; the first one when
    // the setting is absent; none when it names no template.
    std::optional<TemplateModel> defaultTemplate() const;

    void add(const TemplateModel &templ);
    void remove(const QUuid &id);
    void update(const TemplateModel &templ);
    // The same change for the settings pages' controls, which edit on every
    // keystroke and slider step: the file is written at most every 250 ms,
    // and at once by flushSave(), the next add/remove/update, on quit or
    // when the manager goes.
    void updateDeferringSave(const TemplateModel &templ);
    void flushSave();

    Expected<QImage, TemplateError> render(const QImage &image, const TemplateModel &templ, double scale) const;

signals:
    void changed();

private:
    void startUp();
    void repairStaleDefault();
    void save() const;

    SettingsManager &m_settings;
    JSONFileStore<QList<TemplateModel>> m_store;
    QList<TemplateModel> m_templates;
    mutable CoalescedSave m_pendingSave{[this] { m_store.save(m_templates); }};
};
