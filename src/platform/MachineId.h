#pragma once
// The machine's identifier as systemd keeps it (/etc/machine-id). Callers must
// never send or store it raw: derive an app-specific value from it.
#include <QByteArray>
#include <QString>
#include <optional>

// The 32 hexadecimal digits of the machine id, or none when the file is
// missing or malformed.
std::optional<QByteArray> readMachineId(const QString &path = QStringLiteral("/etc/machine-id"));

// A stable identifier of this machine for one application: HMAC-SHA256 keyed
// by the machine id over the application id, as 64 hexadecimal digits. It
// cannot be turned back into the machine id, and differs between applications.
std::optional<QString> appSpecificMachineId(const QByteArray &applicationId,
                                            const QString &path = QStringLiteral("/etc/machine-id"));
