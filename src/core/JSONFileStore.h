#pragma once
// One JSON value in one file: the history, templates and watermarks files.
// A read that fails yields nothing, a write that fails leaves the previous
// file; both are logged, never reported to the user. A file that cannot be
// decoded is renamed aside ("history.json.unreadable-<time>") so that the
// next save cannot destroy the user's data.
//
// The value type needs a JsonCodec: provided for QList<R> when R has
//   QJsonObject toJson() const;  static Expected<R, JsonError> fromJson(const QJsonValue &);
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "core/Expected.h"
#include "core/JsonError.h"

template <typename T>
struct JsonCodec;

template <typename R>
struct JsonCodec<QList<R>> {
    static QJsonValue encode(const QList<R> &list)
    {
        QJsonArray array;
        for (const R &item : list)
            array.append(item.toJson());
        return array;
    }
    static Expected<QList<R>, JsonError> decode(const QJsonValue &value)
    {
        if (!value.isArray())
            return unexpected(JsonError{QString(), QStringLiteral("expected an array")});
        QList<R> out;
        const QJsonArray array = value.toArray();
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto item = R::fromJson(array.at(i));
            if (!item) {
                JsonError e = item.error();
                e.path = QStringLiteral("[%1]").arg(i) + (e.path.isEmpty() ? QString() : QLatin1Char('.') + e.path);
                return unexpected(e);
            }
            out.append(std::move(item.value()));
        }
        return out;
    }
};

// The untyped part: file reading, decoding failures, atomic writing.
class JSONFileStoreBase {
public:
    explicit JSONFileStoreBase(QString path) : m_path(std::move(path)) {}
    const QString &url() const { return m_path; }

    // The parsed document, or nothing (missing file: silently; not JSON:
    // logged and the file renamed aside).
    std::optional<QJsonValue> loadJson() const;
    // Logs "JSONFileStore decode failed for <name>: <error>" and renames the
    // file aside. Returns the new name ("" when the rename failed).
    QString reportDecodeFailure(const QString &error) const;
    // Creates the folder chain, writes pretty-printed with sorted keys,
    // atomically. Logs "JSONFileStore save failed for <name>: <error>".
    bool saveJson(const QJsonValue &value) const;

private:
    QString m_path;
};

template <typename T>
class JSONFileStore : public JSONFileStoreBase {
public:
    explicit JSONFileStore(QString path) : JSONFileStoreBase(std::move(path)) {}

    std::optional<T> load() const
    {
        const auto json = loadJson();
        if (!json)
            return std::nullopt;
        auto decoded = JsonCodec<T>::decode(*json);
        if (!decoded) {
            reportDecodeFailure(decoded.error().description());
            return std::nullopt;
        }
        return std::move(decoded.value());
    }

    // Never throws; returns whether the file now holds the value.
    bool save(const T &value) const { return saveJson(JsonCodec<T>::encode(value)); }
};
