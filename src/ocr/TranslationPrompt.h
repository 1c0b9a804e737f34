#pragma once
// The instruction the AI translation sends with the text.
#include <QString>

// Used when the configured prompt is blank.
const QString &defaultTranslationPrompt();
// The configured prompt (trimmed; the default when blank) with every
// "{{目标语言}}" and "{{target language}}" replaced by `targetName`.
QString translationPrompt(const QString &configured, const QString &targetName);
