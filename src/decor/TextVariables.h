#pragma once
// Double-brace variables in template and watermark texts ("{{用户名}}").
#include <QMap>
#include <QString>

// Date, time, user and device, each under its Chinese and English name,
// computed at the moment of the call.
QMap<QString, QString> builtinTextVariables();

// Replaces "{{name}}" by the built-in values, overridden by the user's custom
// fields, overridden by `extra`. Unknown names stay as written.
QString expandTextVariables(const QString &text, const QMap<QString, QString> &extra = {});
