/*
 * Reads the machine id file and derives a per-application HMAC from it, with the raw id serving
 * only as the key.
 */
#include "platform/MachineId.h"

#include <QFile>
#include <QMessageAuthenticationCode>

std::optional<QByteArray> readMachineId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 64 bytes and trims the newline. Anything but exactly 32 hex digits is refused.
    const QByteArray id = file.read(64).trimmed();
    if (id.size() != 32)
        return std::nullopt;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    return id.toLower();
}

std::optional<QString> appSpecificMachineId(const QByteArray &applicationId, const QString &path)
{
    const auto id = readMachineId(path);
    if (!id)
        return std::nullopt;
    const QByteArray mac =
        QMessageAuthenticationCode::hash(applicationId, QByteArray::fromHex(*id), QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toHex());
}
