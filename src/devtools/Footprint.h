#pragma once
// The process's memory footprint for the stress test: the private pages it
// has dirtied plus those swapped out, the figure that grows when something leaks.
#include <QByteArray>
#include <optional>

namespace footprint {
// Private_Dirty + Swap of a /proc/<pid>/smaps_rollup text, in kB; none when
// neither field is there.
std::optional<qint64> fromSmapsRollup(const QByteArray &text);
// VmRSS of a /proc/<pid>/status text, in kB.
std::optional<qint64> fromStatus(const QByteArray &text);
} // namespace footprint

// This process, in MB (2^20 bytes): smaps_rollup, else VmRSS, else 0.
double currentFootprintMB();
