#pragma once
// What a service said back may quote what we sent (a key echoed in an error
// body, the user's text). Before such a text reaches a log line or the panel
// every secret and the user's text are masked and the text is cut short.
#include <QString>
#include <QStringList>

// Replaces each non-empty secret in `text` by "***". The user's text is
// masked too when it is long enough to be recognisable (4 characters and
// more; shorter ones would mask ordinary words). Then cut to `limit`.
QString redactedServiceText(const QString &text, const QStringList &secrets, const QString &userText, int limit);
