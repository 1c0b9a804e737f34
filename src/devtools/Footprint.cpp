#include "devtools/Footprint.h"

#include <QFile>
#include <QList>

namespace {
// The kB figure of a "Name:   1234 kB" line, when the line has that name.
std::optional<qint64> field(const QByteArray &line, const QByteArray &name)
{
    if (!line.startsWith(name + ':'))
        return std::nullopt;
    const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
    bool ok = false;
    const qint64 value = parts.value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QByteArray readAll(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

namespace footprint {
std::optional<qint64> fromSmapsRollup(const QByteArray &text)
{
    std::optional<qint64> total;
    for (const QByteArray &line : text.split('\n')) {
        for (const char *name : {"Private_Dirty", "Swap"}) {
            if (const auto kb = field(line, name))
                total = total.value_or(0) + *kb;
        }
    }
    return total;
}

std::optional<qint64> fromStatus(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (const auto kb = field(line, "VmRSS"))
            return kb;
    }
    return std::nullopt;
}
} // namespace footprint

double currentFootprintMB()
{
    std::optional<qint64> kb = footprint::fromSmapsRollup(readAll("/proc/self/smaps_rollup"));
    if (!kb)
        kb = footprint::fromStatus(readAll("/proc/self/status"));
    return kb ? double(*kb) / 1024.0 : 0.0;
}
