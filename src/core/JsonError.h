#pragma once
// Why a stored JSON document could not be read: the path of the offending
// value ("general.playSound", "customFields[2].id") and what was wrong with it.
// Used in log lines so that a reset of the user's settings can be explained.
#include <QString>

struct JsonError {
    QString path;
    QString reason;

    QString description() const
    {
        return path.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
    }
};
