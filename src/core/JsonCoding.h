#pragma once
// Strict reading and plain writing of the app's own JSON records: the stored
// forms of the settings, the history and the template and watermark files.
//
//   json::ObjectReader r(value, "entry");
//   r.required("id", entry.id);            // missing, null or wrong type: error
//   r.optional("fps", settings.fps);       // missing or null: keeps the default
//   r.requiredEnum("kind", entry.kind, historyKindFromRaw);
//   if (!r.ok()) return unexpected(*r.error());
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

#include "core/JsonError.h"

namespace json {

// Canonical 36-character form with upper-case hexadecimal digits, no braces.
QString uuidString(const QUuid &id);
// The 8-4-4-4-12 form in any letter case; nothing for anything else.
std::optional<QUuid> uuidFromString(const QString &text);

// Points in time are stored as seconds since 2001-01-01 00:00:00 UTC, with a
// fractional part.
double secondsSinceReferenceDate(const QDateTime &time);
// None for a non-finite value or one outside the years 1 to 9999.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds);

// A JSON number that is a whole number within [min, max].
std::optional<qint64> integerValue(const QJsonValue &value, qint64 min, qint64 max);

class ObjectReader {
public:
    // path names this object in error messages ("settings.general").
    ObjectReader(const QJsonValue &value, QString path);

    bool ok() const { return !m_error.has_value(); }
    const std::optional<JsonError> &error() const { return m_error; }
    const QJsonObject &object() const { return m_object; }
    // "path.key", for nested readers.
    QString pathOf(const QString &key) const;
    // True when the key is present and not null.
    bool has(const QString &key) const;
    // Records a failure (the first one wins).
    void fail(const QString &key, const QString &reason);

    void required(const QString &key, bool &out) { read(key, out, true); }
    void required(const QString &key, QString &out) { read(key, out, true); }
    void required(const QString &key, double &out) { read(key, out, true); }
    void required(const QString &key, int &out) { read(key, out, true); }
    void required(const QString &key, qint64 &out) { read(key, out, true); }
    void required(const QString &key, QUuid &out) { read(key, out, true); }
    void required(const QString &key, QDateTime &out) { read(key, out, true); }

    void optional(const QString &key, bool &out) { read(key, out, false); }
    void optional(const QString &key, QString &out) { read(key, out, false); }
    void optional(const QString &key, double &out) { read(key, out, false); }
    void optional(const QString &key, int &out) { read(key, out, false); }
    void optional(const QString &key, qint64 &out) { read(key, out, false); }
    void optional(const QString &key, QUuid &out) { read(key, out, false); }
    void optional(const QString &key, QDateTime &out) { read(key, out, false); }
    // Absent or null leaves out empty.
    void optional(const QString &key, std::optional<QUuid> &out);
    void optional(const QString &key, std::optional<QString> &out);

    template <typename E>
    void requiredEnum(const QString &key, E &out, std::optional<E> (*fromRaw)(const QString &))
    {
        readEnum(key, out, fromRaw, true);
    }
    template <typename E>
    void optionalEnum(const QString &key, E &out, std::optional<E> (*fromRaw)(const QString &))
    {
        readEnum(key, out, fromRaw, false);
    }

private:
    // Returns the value to convert, or nothing (absent/null handled, or failed).
    std::optional<QJsonValue> fetch(const QString &key, bool required);
    void read(const QString &key, bool &out, bool required);
    void read(const QString &key, QString &out, bool required);
    void read(const QString &key, double &out, bool required);
    void read(const QString &key, int &out, bool required);
    void read(const QString &key, qint64 &out, bool required);
    void read(const QString &key, QUuid &out, bool required);
    void read(const QString &key, QDateTime &out, bool required);

    template <typename E>
    void readEnum(const QString &key, E &out, std::optional<E> (*fromRaw)(const QString &), bool required)
    {
        QString raw;
        const auto v = fetch(key, required);
        if (!v)
            return;
        if (!v->isString())
            return fail(key, QStringLiteral("expected a string"));
        raw = v->toString();
        if (const auto e = fromRaw(raw))
            out = *e;
        else
            fail(key, QStringLiteral("unknown value \"%1\"").arg(raw));
    }

    QJsonObject m_object;
    QString m_path;
    std::optional<JsonError> m_error;
};

} // namespace json
