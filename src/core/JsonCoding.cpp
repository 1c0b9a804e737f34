#include "JsonCoding.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace json {

QString uuidString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromString(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

namespace {
// 2001-01-01 00:00:00 UTC as milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMs = 978307200000LL;
} // namespace

double secondsSinceReferenceDate(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // Years 1 to 9999: the range every date formatter and file name of the app
    // can show. Checked on the double before any integer conversion, so a
    // damaged value never overflows.
    static const double lowest = double(QDate(1, 1, 1).startOfDay(QTimeZone::utc()).toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
    static const double highest = double(QDate(9999, 12, 31).endOfDay(QTimeZone::utc()).toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
    if (!std::isfinite(seconds) || seconds < lowest || seconds > highest)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

std::optional<qint64> integerValue(const QJsonValue &value, qint64 min, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < double(min) || d > double(max))
        return std::nullopt;
    return qint64(d);
}

ObjectReader::ObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    if (value.isObject())
        m_object = value.toObject();
    else
        m_error = JsonError{m_path, QStringLiteral("expected an object")};
}

QString ObjectReader::pathOf(const QString &key) const
{
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

bool ObjectReader::has(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

void ObjectReader::fail(const QString &key, const QString &reason)
{
    if (!m_error)
        m_error = JsonError{pathOf(key), reason};
}

std::optional<QJsonValue> ObjectReader::fetch(const QString &key, bool required)
{
    if (m_error)
        return std::nullopt;
    if (!has(key)) {
        if (required)
            fail(key, QStringLiteral("missing"));
        return std::nullopt;
    }
    return m_object.value(key);
}

void ObjectReader::read(const QString &key, bool &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    if (!v->isBool())
        return fail(key, QStringLiteral("expected a boolean"));
    out = v->toBool();
}

void ObjectReader::read(const QString &key, QString &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    if (!v->isString())
        return fail(key, QStringLiteral("expected a string"));
    out = v->toString();
}

void ObjectReader::read(const QString &key, double &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    if (!v->isDouble())
        return fail(key, QStringLiteral("expected a number"));
    out = v->toDouble();
}

void ObjectReader::read(const QString &key, int &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    const auto i = integerValue(*v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!i)
        return fail(key, QStringLiteral("expected an integer"));
    out = int(*i);
}

void ObjectReader::read(const QString &key, qint64 &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    // Doubles hold integers exactly up to 2^53; beyond that the value is not
    // what was written, so it is refused.
    constexpr qint64 limit = (qint64(1) << 53);
    const auto i = integerValue(*v, -limit, limit);
    if (!i)
        return fail(key, QStringLiteral("expected an integer"));
    out = *i;
}

void ObjectReader::read(const QString &key, QUuid &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    if (!v->isString())
        return fail(key, QStringLiteral("expected a UUID string"));
    const auto id = uuidFromString(v->toString());
    if (!id)
        return fail(key, QStringLiteral("not a UUID"));
    out = *id;
}

void ObjectReader::read(const QString &key, QDateTime &out, bool required)
{
    const auto v = fetch(key, required);
    if (!v)
        return;
    if (!v->isDouble() || !std::isfinite(v->toDouble()))
        return fail(key, QStringLiteral("expected a number of seconds"));
    const auto date = dateFromReferenceSeconds(v->toDouble());
    if (!date)
        return fail(key, QStringLiteral("date out of range"));
    out = *date;
}

void ObjectReader::optional(const QString &key, std::optional<QUuid> &out)
{
    QUuid id;
    if (!has(key)) {
        out.reset();
        return;
    }
    read(key, id, true);
    if (ok())
        out = id;
}

void ObjectReader::optional(const QString &key, std::optional<QString> &out)
{
    QString s;
    if (!has(key)) {
        out.reset();
        return;
    }
    read(key, s, true);
    if (ok())
        out = s;
}

} // namespace json
