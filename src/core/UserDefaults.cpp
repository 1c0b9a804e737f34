#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include "Log.h"
#include "platform/XdgPaths.h"

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath)) {}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(XdgPaths::appConfigDir() + QStringLiteral("/defaults.json"));
    return defaults;
}

void UserDefaults::ensureLoaded() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_values = {};
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSettings) << "User defaults unreadable:" << m_path << file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        return;
    }
    // Keep the damaged file for the user (or a bug report) instead of letting
    // the next write replace it.
    const QString aside = m_path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool moved = QFile::rename(m_path, aside);
    qCCritical(lcSettings).noquote() << "User defaults file is not a JSON object (" + error.errorString() + "); "
                                     << (moved ? "kept as " + aside : QStringLiteral("could not move it aside"));
}

void UserDefaults::write()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCCritical(lcSettings).noquote() << "User defaults write failed for" << m_path << ":" << file.errorString();
        return;
    }
    file.write(QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        qCCritical(lcSettings).noquote() << "User defaults write failed for" << m_path << ":" << file.errorString();
}

bool UserDefaults::contains(const QString &key) const
{
    ensureLoaded();
    return m_values.contains(key);
}

QJsonValue UserDefaults::value(const QString &key) const
{
    ensureLoaded();
    return m_values.value(key);
}

void UserDefaults::setValue(const QString &key, const QJsonValue &value)
{
    ensureLoaded();
    m_values.insert(key, value);
    write();
}

void UserDefaults::remove(const QString &key)
{
    ensureLoaded();
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    write();
}

bool UserDefaults::boolValue(const QString &key, bool defaultValue) const
{
    const QJsonValue v = value(key);
    return v.isBool() ? v.toBool() : defaultValue;
}

void UserDefaults::setBool(const QString &key, bool value) { setValue(key, value); }

void UserDefaults::reload()
{
    m_loaded = false;
    ensureLoaded();
}
