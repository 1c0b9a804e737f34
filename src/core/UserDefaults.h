#pragma once
// A small key-value store of our own for the settings document and the
// first-run flags: one human-readable JSON file ("defaults.json" in
// $XDG_CONFIG_HOME/Quorvel/), rewritten atomically on every change.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class UserDefaults {
public:
    // Keys the app uses.
    static inline const QString settingsKey = QStringLiteral("app.settings.v1");
    static inline const QString quickstartSeenKey = QStringLiteral("quorvel.quickstart.seen");
    static inline const QString permissionAutoResumeKey = QStringLiteral("quorvel.permission.autoResume");

    // A store over the given file; nothing is read until first use.
    explicit UserDefaults(QString filePath);

    // The app's store, in the config folder (created on first write).
    static UserDefaults &standard();

    const QString &filePath() const { return m_path; }

    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const; // Undefined when absent
    void setValue(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    bool boolValue(const QString &key, bool defaultValue = false) const;
    void setBool(const QString &key, bool value);

    // Re-reads the file (tests; another writer).
    void reload();

private:
    void ensureLoaded() const;
    void write();

    QString m_path;
    mutable bool m_loaded = false;
    mutable QJsonObject m_values;
};
