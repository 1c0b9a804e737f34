#pragma once
// Double-brace variables in template and watermark texts ("{{用户名}}").
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>

// Where the built-in values come from. Tests replace them; the defaults read
// the clock, the account and the machine.
struct TextVariableSources
{
    std::function<QDateTime()> now;
    std::function<QString()> userName;
    std::function<QString()> deviceName;
};
// Installs `sources` (an empty member keeps the system's reading); returns the previous ones.
TextVariableSources setTextVariableSources(TextVariableSources sources);

// The full name from the GECOS field (up to the first comma), else the login name.
QString systemUserName();
// PRETTY_HOSTNAME of `machineInfoPath` (systemd's machine-info), else the
// host name, else "Linux".
QString systemDeviceName(const QString &machineInfoPath = QStringLiteral("/etc/machine-info"));
// PRETTY_HOSTNAME from the text of a machine-info file (shell-style
// assignments, optionally quoted); empty when absent.
QString prettyHostnameFromMachineInfo(const QByteArray &contents);

// Date, time, user and device, each under its Chinese and English name,
// computed at the moment of the call from one reading of the clock.
QMap<QString, QString> builtinTextVariables();

// Replaces "{{name}}" by the built-in values, overridden by the user's custom
// fields, overridden by `extra`. Unknown names and "{{}}" stay as written.
QString expandTextVariables(const QString &text, const QMap<QString, QString> &extra = {});
