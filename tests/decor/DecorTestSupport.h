#pragma once
// A private profile (settings, data folder) and fixed text-variable sources
// for the decor tests.
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "decor/TextVariables.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace decortest {

struct Profile
{
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    SettingsManager settings{defaults, secrets};
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QByteArray read(const char *name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

// Clock 2026-03-04 05:06, user "Ada Lovelace", device "lab-box" while alive.
struct FixedVariables
{
    TextVariableSources previous;
    FixedVariables()
    {
        previous = setTextVariableSources(
            {[] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6)); }, [] { return QStringLiteral("Ada Lovelace"); },
             [] { return QStringLiteral("lab-box"); }});
    }
    ~FixedVariables() { setTextVariableSources(previous); }
};

template <typename R>
QByteArray jsonArray(const QList<R> &items)
{
    QJsonArray a;
    for (const R &item : items)
        a.append(item.toJson());
    return QJsonDocument(a).toJson();
}

} // namespace decortest
