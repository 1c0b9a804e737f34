#pragma once
// Internal helper for string enumerations: one table of (case, raw value).
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

template <typename E>
class EnumTable {
public:
    EnumTable(std::initializer_list<std::pair<E, const char *>> entries)
    {
        for (const auto &[e, raw] : entries) {
            m_cases.append(e);
            m_raw.append(QString::fromUtf8(raw));
        }
    }
    QString raw(E e) const
    {
        const qsizetype i = m_cases.indexOf(e);
        return i < 0 ? QString() : m_raw.at(i);
    }
    std::optional<E> fromRaw(const QString &raw) const
    {
        const qsizetype i = m_raw.indexOf(raw); // exact, case-sensitive
        if (i < 0)
            return std::nullopt;
        return m_cases.at(i);
    }
    const QList<E> &cases() const { return m_cases; }

private:
    QList<E> m_cases;
    QStringList m_raw;
};
