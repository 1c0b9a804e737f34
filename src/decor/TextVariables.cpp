#include "decor/TextVariables.h"

#include "core/CustomTextVariables.h"

#include <QDateTime>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
// The full name from the GECOS field (up to the first comma), else the login name.
QString userName()
{
    if (const passwd *pw = getpwuid(getuid())) {
        const QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
        if (!gecos.trimmed().isEmpty())
            return gecos.trimmed();
        if (pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString deviceName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Mac") : host;
}
} // namespace

QMap<QString, QString> builtinTextVariables()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm"));
    const QString user = userName();
    const QString device = deviceName();
    return {{QStringLiteral("日期"), date},   {QStringLiteral("date"), date},     {QStringLiteral("时间"), time},
            {QStringLiteral("time"), time},   {QStringLiteral("用户名"), user}, {QStringLiteral("username"), user},
            {QStringLiteral("设备名称"), device}, {QStringLiteral("device"), device}};
}

QString expandTextVariables(const QString &text, const QMap<QString, QString> &extra)
{
    QMap<QString, QString> values = builtinTextVariables();
    for (auto it = customTextVariables().cbegin(); it != customTextVariables().cend(); ++it)
        values.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    QString result = text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!it.key().isEmpty())
            result.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    return result;
}
