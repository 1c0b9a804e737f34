#pragma once
// Translation of the text selected in another application: the PRIMARY
// selection, trimmed, goes to the result panel, which translates it at once.
// A blank selection (or none) shows the toast "未检测到选中文字". The
// clipboard is never read or written.
#include <QString>
#include <functional>
#include <optional>

void translateSelectedText();
// The same with its inputs and outputs given (tests).
void translateSelectedText(const std::function<std::optional<QString>()> &readSelection,
                           const std::function<void(const QString &)> &show,
                           const std::function<void(const QString &text, const QString &icon)> &toast);
