#include "settings/HistoryDays.h"

#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <cmath>
#include <iterator>

namespace {
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}
} // namespace

QString normalizedHistoryQuery(const QString &searchText)
{
    int begin = 0, end = int(searchText.size());
    while (begin < end && isHorizontalSpace(searchText.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(searchText.at(end - 1)))
        --end;
    return folded(searchText.mid(begin, end - begin));
}

QList<HistoryDay> deriveDays(const QList<HistoryEntry> &entries, const QString &searchText,
                             std::optional<HistoryKind> filter, const QDateTime &now, const QTimeZone &zone)
{
    const QString query = normalizedHistoryQuery(searchText);
    // Keyed by the local date: later dates first when walked backwards.
    QMap<QDate, QList<HistoryEntry>> byDay;
    for (const HistoryEntry &entry : entries) {
        if (filter && entry.kind != *filter)
            continue;
        if (!query.isEmpty() && !folded(QFileInfo(entry.filePath).fileName()).contains(query)
            && !folded(entry.ocrText).contains(query))
            continue;
        byDay[entry.capturedAt.toTimeZone(zone).date()] << entry;
    }
    const QDate today = now.toTimeZone(zone).date();
    QList<HistoryDay> days;
    for (auto it = byDay.constEnd(); it != byDay.constBegin();) {
        --it;
        HistoryDay day;
        day.id = it.key().toString(QStringLiteral("yyyy-MM-dd"));
        day.title = it.key() == today                ? QStringLiteral("今天")
                    : it.key() == today.addDays(-1) ? QStringLiteral("昨天")
                                                     : day.id;
        day.items = it.value();
        days << day;
    }
    return days;
}

QString historyRetentionNote(const std::optional<QString> &historyHotkeyText)
{
    const QString first = QStringLiteral("本地保留最近 %1 张、%2 天").arg(HistoryStore::maxEntries).arg(HistoryStore::maxAgeDays);
    return first + (historyHotkeyText ? QStringLiteral("；%1 快速打开。").arg(*historyHotkeyText) : QStringLiteral("。"));
}

QString formatFileSize(qint64 bytes)
{
    // Decimal units; bytes and KB whole, MB with one digit, GB and TB with
    // two. The unit is chosen after rounding, so 999 999 bytes read "1.0 MB",
    // never "1000 KB".
    struct Unit
    {
        const char *name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}};
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    const QLocale c = QLocale::c();
    for (const Unit &unit : units) {
        const double scale = std::pow(10.0, unit.decimals);
        const double rounded = std::round(double(bytes) / unit.size * scale) / scale;
        if (rounded < 1000 || &unit == &units[std::size(units) - 1])
            return c.toString(rounded, 'f', unit.decimals) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    return {};
}

QString formatTotalSize(qint64 bytes)
{
    return bytes <= 0 ? QStringLiteral("0 KB") : formatFileSize(bytes);
}

QString historyInfoLine(const HistoryEntry &entry, const QTimeZone &zone)
{
    return entry.capturedAt.toTimeZone(zone).toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ")
        + formatFileSize(entry.fileSize) + QStringLiteral(" · ")
        + QStringLiteral("%1×%2").arg(entry.pixelWidth).arg(entry.pixelHeight);
}
