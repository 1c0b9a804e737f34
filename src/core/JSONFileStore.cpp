#include "JSONFileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include "Log.h"

namespace {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

// QJsonDocument writes object keys in ascending order already; indentation
// is its own (four spaces).
QByteArray encodePretty(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    // A bare scalar: wrap and unwrap, as QJsonDocument holds only containers.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2) + '\n';
}

} // namespace

std::optional<QJsonValue> JSONFileStoreBase::loadJson() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // missing or unreadable: silently nothing
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError error{};
    // Bare scalars are valid JSON too; QJsonDocument reads only containers, so
    // parse inside an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "\n]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        reportDecodeFailure(error.error != QJsonParseError::NoError ? error.errorString()
                                                                    : QStringLiteral("not a single JSON value"));
        return std::nullopt;
    }
    return doc.array().at(0);
}

QString JSONFileStoreBase::reportDecodeFailure(const QString &error) const
{
    qCCritical(lcApp).noquote() << QStringLiteral("JSONFileStore decode failed for %1: %2").arg(fileName(m_path), error);
    // Keep the file the user's data was in: the owner starts empty and its
    // next save would otherwise replace it.
    const QString aside =
        m_path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = aside;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(m_path, target)) {
        qCCritical(lcApp).noquote() << QStringLiteral("JSONFileStore could not move %1 aside").arg(fileName(m_path));
        return {};
    }
    qCInfo(lcApp).noquote() << QStringLiteral("JSONFileStore kept the unreadable file as %1").arg(fileName(target));
    return target;
}

bool JSONFileStoreBase::saveJson(const QJsonValue &value) const
{
    const QString name = fileName(m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCCritical(lcApp).noquote()
            << QStringLiteral("JSONFileStore save failed for %1: cannot create the folder %2").arg(name, folder);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCCritical(lcApp).noquote() << QStringLiteral("JSONFileStore save failed for %1: %2").arg(name, file.errorString());
        return false;
    }
    const QByteArray bytes = encodePretty(value);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCCritical(lcApp).noquote() << QStringLiteral("JSONFileStore save failed for %1: %2").arg(name, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}
