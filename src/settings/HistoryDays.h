#pragma once
// The history page's derived list: the entries that pass the search and the
// kind filter, grouped by day, newest day first. Pure: "now" and the time
// zone are passed in, so the day headings are testable at any hour.
#include "capture/HistoryStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

struct HistoryDay
{
    QString id;    // "yyyy-MM-dd"
    QString title; // "今天", "昨天" or the id
    QList<HistoryEntry> items;
};

// The search text as matched: NFC, lower case, horizontal white space trimmed
// from both ends (line breaks stay).
QString normalizedHistoryQuery(const QString &searchText);

QList<HistoryDay> deriveDays(const QList<HistoryEntry> &entries, const QString &searchText,
                             std::optional<HistoryKind> filter, const QDateTime &now, const QTimeZone &zone);

// "本地保留最近 200 张、30 天" then "；<key> 快速打开。" or "。".
QString historyRetentionNote(const std::optional<QString> &historyHotkeyText);

// Decimal file sizes: bytes and KB without fraction, MB with one digit, GB and
// larger with two ("1.5 MB").
QString formatFileSize(qint64 bytes);
// The summary's total: "0 KB" for nothing.
QString formatTotalSize(qint64 bytes);
// "09:05 · 1.2 MB · 1920×1080", the time in `zone`.
QString historyInfoLine(const HistoryEntry &entry, const QTimeZone &zone);
