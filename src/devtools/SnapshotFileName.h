#pragma once
// File names of the snapshot renderer. Some names come from data (template
// and watermark preset names), so every name passes one sanitiser before it
// touches the file system.
#include <QSet>
#include <QString>

class SnapshotFileNames {
public:
    // `name` made safe as one file name, unique among the names given out so
    // far: "/", "\", NUL and control characters become "_", the name (with
    // its ".png") stays within 200 UTF-8 bytes, and a repeat gets "-2", "-3", ….
    // An empty name becomes "_".
    QString take(const QString &name);

private:
    QSet<QString> m_taken;
};

// The sanitising step alone (no uniqueness), at most `maxBytes` UTF-8 bytes.
QString sanitizeSnapshotName(const QString &name, int maxBytes);
