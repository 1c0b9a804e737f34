#include "decor/TextVariables.h"

#include "core/CustomTextVariables.h"

#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
TextVariableSources &sources()
{
    static TextVariableSources s;
    return s;
}

// A shell-style value: surrounding quotes removed, backslash escapes undone.
QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        const bool doubleQuoted = value.front() == u'"';
        value = value.mid(1, value.size() - 2);
        if (doubleQuoted) {
            QString out;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value.at(i) == u'\\' && i + 1 < value.size())
                    ++i;
                out += value.at(i);
            }
            value = out;
        }
    }
    return value;
}
} // namespace

TextVariableSources setTextVariableSources(TextVariableSources next)
{
    TextVariableSources previous = sources();
    sources() = std::move(next);
    return previous;
}

QString systemUserName()
{
    if (const passwd *pw = getpwuid(getuid())) {
        const QString gecos =
            QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0).trimmed();
        if (!gecos.isEmpty())
            return gecos;
        if (pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString prettyHostnameFromMachineInfo(const QByteArray &contents)
{
    for (const QByteArray &raw : contents.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
            return unquote(line.mid(int(qstrlen("PRETTY_HOSTNAME="))));
    }
    return {};
}

QString systemDeviceName(const QString &machineInfoPath)
{
    QFile file(machineInfoPath);
    // machine-info is a few lines; a larger file is no machine-info.
    if (file.open(QIODevice::ReadOnly) && file.size() < 64 * 1024) {
        const QString pretty = prettyHostnameFromMachineInfo(file.read(64 * 1024));
        if (!pretty.trimmed().isEmpty())
            return pretty;
    }
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Linux") : host;
}

QMap<QString, QString> builtinTextVariables()
{
    const TextVariableSources &s = sources();
    const QDateTime now = s.now ? s.now() : QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH:mm"));
    const QString user = s.userName ? s.userName() : systemUserName();
    const QString device = s.deviceName ? s.deviceName() : systemDeviceName();
    return {{QStringLiteral("日期"), date},     {QStringLiteral("date"), date},       {QStringLiteral("时间"), time},
            {QStringLiteral("time"), time},     {QStringLiteral("用户名"), user},     {QStringLiteral("username"), user},
            {QStringLiteral("设备名称"), device}, {QStringLiteral("device"), device}};
}

QString expandTextVariables(const QString &text, const QMap<QString, QString> &extra)
{
    QMap<QString, QString> values = builtinTextVariables();
    for (auto it = customTextVariables().cbegin(); it != customTextVariables().cend(); ++it)
        values.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        values.insert(it.key(), it.value());
    // QMap visits names in order, so overlapping substitutions always resolve the same way.
    QString result = text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!it.key().isEmpty())
            result.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    return result;
}
