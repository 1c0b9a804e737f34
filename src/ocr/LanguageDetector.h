#pragma once
// Which of the five languages the panel translates between a text is in,
// told by its script: kana → "ja", Hangul → "ko", Han → "zh-Hans" or
// "zh-Hant" (characters only traditional Chinese uses decide), Latin → "en";
// a text without letters of these scripts → none. The script with the most
// characters wins; one CJK character weighs as much as a Latin word.
#include <QString>
#include <optional>

std::optional<QString> detectLanguage(const QString &text);

// The language a text goes to: the configured target `configured`, unless
// the text is already in it (`detected` a prefix of it, or both Chinese):
// then English for a Chinese target and Simplified Chinese otherwise.
QString translationTarget(const QString &configured, const std::optional<QString> &detected);

// "zh-Hans" 中文, "en" English, "ja" 日本語, "ko" 한국어; others as given.
QString languageDisplayName(const QString &identifier);
