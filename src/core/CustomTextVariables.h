#pragma once
// The user's custom fields as text variables (name → value) for templates
// and watermarks. The settings manager replaces the map as a whole each time
// it publishes; the variable substitution reads it. Main thread only.
#include <QMap>
#include <QString>

const QMap<QString, QString> &customTextVariables();
void replaceCustomTextVariables(QMap<QString, QString> variables);
