#include "devtools/SnapshotFileName.h"

namespace {
// Room for ".png" within the 200 bytes.
constexpr int nameBytes = 200 - 4;

// The longest prefix of `text` whose UTF-8 form fits `maxBytes`, never
// cutting a character (a surrogate pair stays whole).
QString truncateUtf8(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int length = pair ? 2 : 1;
        const int size = int(text.mid(i, length).toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += length;
    }
    return text.left(i);
}
} // namespace

QString sanitizeSnapshotName(const QString &name, int maxBytes)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool bad = u == '/' || u == '\\' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
        safe += bad ? QChar(u'_') : c;
    }
    safe = truncateUtf8(safe, maxBytes);
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString SnapshotFileNames::take(const QString &name)
{
    const QString base = sanitizeSnapshotName(name, nameBytes);
    QString candidate = base;
    for (int n = 2; m_taken.contains(candidate); ++n) {
        const QString suffix = QStringLiteral("-%1").arg(n);
        candidate = truncateUtf8(base, nameBytes - int(suffix.toUtf8().size())) + suffix;
    }
    m_taken.insert(candidate);
    return candidate;
}
