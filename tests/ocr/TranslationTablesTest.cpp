// The pure parts of translation: request building, reply parsing, error
// texts, Youdao signing and encoding, language detection and the target rule.
#include "core/AITypes.h"
#include "ocr/AIChatClient.h"
#include "ocr/AIServiceError.h"
#include "ocr/LanguageDetector.h"
#include "ocr/SecretRedaction.h"
#include "ocr/TranslationPrompt.h"
#include "ocr/YoudaoTranslateClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {
QJsonObject jsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

AIChatClient::Request chatRequest(AIProvider provider, const QString &base = QString())
{
    AIChatClient::Request r;
    r.config.provider = provider;
    r.config.model = QStringLiteral("  model-x \n");
    r.systemPrompt = QString();
    r.userInput = QStringLiteral("hello");
    r.apiKey = QStringLiteral(" sk-test ");
    r.customBaseURL = base;
    return r;
}

QByteArray header(const AIChatClient::WireRequest &wire, const QByteArray &name)
{
    for (const auto &[n, v] : wire.headers)
        if (n == name)
            return v;
    return {};
}
} // namespace

TEST(AIProviderTable, TitlesAndRawValues)
{
    EXPECT_EQ(title(AIProvider::none), QStringLiteral("未配置"));
    EXPECT_EQ(title(AIProvider::openAI), QStringLiteral("OpenAI API"));
    EXPECT_EQ(title(AIProvider::claude), QStringLiteral("Claude API"));
    EXPECT_EQ(title(AIProvider::custom), QStringLiteral("自定义 API"));
    EXPECT_EQ(aiProviderFromRaw(QStringLiteral("claude")), AIProvider::claude);
    EXPECT_FALSE(aiProviderFromRaw(QStringLiteral("Claude")).has_value());
}

TEST(AIServiceErrorText, EveryCase)
{
    using E = AIServiceError;
    EXPECT_EQ(E::requestFailed(401, QStringLiteral("bad key")).errorDescription(), QStringLiteral("AI 请求失败（HTTP 401）：bad key"));
    EXPECT_EQ(E::requestFailed(404, QString()).errorDescription(), QStringLiteral("AI 请求失败（HTTP 404）"));
    EXPECT_EQ(E::requestFailed(500, QString(300, QLatin1Char('x'))).errorDescription(),
              QStringLiteral("AI 请求失败（HTTP 500）：") + QString(200, QLatin1Char('x')));
    EXPECT_EQ(E::youdaoRequestFailed(500).errorDescription(), QStringLiteral("有道翻译请求失败（HTTP 500）"));
    const QList<QPair<QString, QString>> codes{
        {"102", "有道翻译失败：不支持的语言类型（错误码 102）"},
        {"103", "有道翻译失败：文本过长（错误码 103）"},
        {"108", "有道翻译失败：应用 ID 无效（错误码 108）"},
        {"202", "有道翻译失败：签名校验失败，请检查应用密钥（错误码 202）"},
        {"401", "有道翻译失败：账户欠费或体验金用尽（错误码 401）"},
        {"411", "有道翻译失败：访问频率受限，稍后再试（错误码 411）"},
        {"999", "有道翻译失败（错误码 999），可在有道智云文档查询含义"},
    };
    for (const auto &[code, text] : codes)
        EXPECT_EQ(E::youdaoFailed(code).errorDescription(), text) << code.toStdString();
    EXPECT_EQ(E::notConfigured().errorDescription(), QStringLiteral("AI 服务未配置，请在 设置 > AI 中填写提供商 / 模型 / API Key"));
    EXPECT_EQ(E::invalidResponse().errorDescription(), QStringLiteral("AI 服务返回了无效响应"));
    EXPECT_EQ(E::systemTranslationUnavailable().errorDescription(),
              QStringLiteral("系统翻译在此平台不可用，可在 设置 > AI 改用有道或 AI 翻译"));
}

TEST(AIChatEndpoint, Rule)
{
    const QList<QPair<QString, QString>> cases{
        {"https://api.example.com", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1/", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1", "https://api.example.com/v1/chat/completions"},
        {"https://x.test/api/chat/completions//", "https://x.test/api/chat/completions"},
        {"https://x.test/compatible-mode", "https://x.test/compatible-mode/v1/chat/completions"},
    };
    for (const auto &[base, endpoint] : cases)
        EXPECT_EQ(AIChatClient::endpoint(base), endpoint) << base.toStdString();
}

TEST(AIChatEndpoint, CustomBaseMustBeHttpsOrLoopbackHttp)
{
    for (const char *ok : {"https://api.example.com/v1", "http://127.0.0.1:8080", "http://127.5.0.1", "http://[::1]:9000/v1",
                           "http://localhost:11434", "HTTP://LOCALHOST"})
        EXPECT_FALSE(AIChatClient::baseURLProblem(QString::fromLatin1(ok)).has_value()) << ok;
    for (const char *bad : {"http://api.example.com", "http://192.168.1.2", "ftp://example.com", "file:///etc/passwd",
                            "example.com/v1", "https://", "http://localhost.evil.com"})
        EXPECT_TRUE(AIChatClient::baseURLProblem(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(AIChatRequest, OpenAICompatibleBodiesAndHeaders)
{
    QNetworkAccessManager network;
    AIChatClient client(network, {QStringLiteral("https://api.openai.com"), QStringLiteral("https://api.anthropic.com")});

    auto builtIn = client.wireRequest(chatRequest(AIProvider::openAI));
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->url.toString(), QStringLiteral("https://api.openai.com/v1/chat/completions"));
    EXPECT_EQ(header(*builtIn, "Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(header(*builtIn, "Content-Type"), QByteArray("application/json"));
    QJsonObject body = jsonOf(builtIn->body);
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("model-x"));
    const QJsonArray messages = body.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value("role").toString(), QStringLiteral("system"));
    EXPECT_TRUE(messages[0].toObject().value("content").isString()); // empty prompt still sent
    EXPECT_EQ(messages[1].toObject().value("content").toString(), QStringLiteral("hello"));
    EXPECT_FALSE(body.contains("enable_thinking"));
    EXPECT_FALSE(body.contains("thinking"));

    auto custom = client.wireRequest(chatRequest(AIProvider::custom, QStringLiteral("https://llm.example.com/v1/")));
    ASSERT_TRUE(custom);
    body = jsonOf(custom->body);
    EXPECT_EQ(body.value("enable_thinking"), QJsonValue(false));
    EXPECT_EQ(body.value("thinking").toObject().value("type").toString(), QStringLiteral("disabled"));

    // The OpenAI host is told by the parsed host, not by a substring.
    auto sameHost = client.wireRequest(chatRequest(AIProvider::custom, QStringLiteral("https://API.OpenAI.com/v1")));
    ASSERT_TRUE(sameHost);
    EXPECT_FALSE(jsonOf(sameHost->body).contains("enable_thinking"));
    auto lookalike = client.wireRequest(chatRequest(AIProvider::custom, QStringLiteral("https://proxy.test/api.openai.com")));
    ASSERT_TRUE(lookalike);
    EXPECT_TRUE(jsonOf(lookalike->body).contains("enable_thinking"));
}

TEST(AIChatRequest, AnthropicBodyAndHeaders)
{
    QNetworkAccessManager network;
    AIChatClient client(network, {});
    auto wire = client.wireRequest(chatRequest(AIProvider::claude));
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->url.toString(), QStringLiteral("https://api.anthropic.com/v1/messages"));
    EXPECT_EQ(header(*wire, "x-api-key"), QByteArray("sk-test"));
    EXPECT_EQ(header(*wire, "anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_TRUE(header(*wire, "Authorization").isEmpty());
    const QJsonObject body = jsonOf(wire->body);
    EXPECT_EQ(body.value("max_tokens"), QJsonValue(4096));
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_TRUE(body.value("system").isString());
    EXPECT_EQ(body.value("messages").toArray().size(), 1);
}

TEST(AIChatRequest, NotConfiguredAndRefusedBases)
{
    QNetworkAccessManager network;
    AIChatClient client(network, {});
    auto none = chatRequest(AIProvider::none);
    auto blankKey = chatRequest(AIProvider::openAI);
    blankKey.apiKey = QStringLiteral("   ");
    auto blankModel = chatRequest(AIProvider::claude);
    blankModel.config.model = QStringLiteral("\n");
    auto noBase = chatRequest(AIProvider::custom, QStringLiteral("  "));
    for (const auto &request : {none, blankKey, blankModel, noBase}) {
        auto wire = client.wireRequest(request);
        ASSERT_FALSE(wire);
        EXPECT_TRUE(wire.error().is(AIServiceError::Kind::notConfigured));
    }
    auto plain = client.wireRequest(chatRequest(AIProvider::custom, QStringLiteral("http://llm.example.com/v1")));
    ASSERT_FALSE(plain);
    EXPECT_FALSE(plain.error().service.has_value());
    EXPECT_TRUE(plain.error().userMessage().contains(QStringLiteral("https")));
}

TEST(AIChatReply, PathsOfBothDialects)
{
    auto openAI = AIChatClient::parseOpenAIReply(R"({"choices":[{"message":{"content":"  你好\n"}}]})");
    ASSERT_TRUE(openAI);
    EXPECT_EQ(openAI.value(), QStringLiteral("你好"));
    for (const char *bad : {R"({"choices":[]})", R"({"choices":[{"message":{"content":5}}]})", R"([1])", R"({})"})
        EXPECT_TRUE(AIChatClient::parseOpenAIReply(bad).error().is(AIServiceError::Kind::invalidResponse)) << bad;
    EXPECT_FALSE(AIChatClient::parseOpenAIReply("not json").error().service.has_value());

    auto anthropic = AIChatClient::parseAnthropicReply(R"({"content":[{"type":"text","text":" hi "}]})");
    ASSERT_TRUE(anthropic);
    EXPECT_EQ(anthropic.value(), QStringLiteral("hi"));
    EXPECT_TRUE(AIChatClient::parseAnthropicReply(R"({"content":[]})").error().is(AIServiceError::Kind::invalidResponse));
}

TEST(AIChatReply, ErrorBodyRule)
{
    EXPECT_EQ(AIChatClient::errorBodyMessage(R"({"error":{"message":"bad key"}})"), QStringLiteral("bad key"));
    EXPECT_EQ(AIChatClient::errorBodyMessage(R"({"detail":"nope"})"), QStringLiteral("nope"));
    EXPECT_EQ(AIChatClient::errorBodyMessage(R"({"error":"flat","detail":"d"})"), QStringLiteral("d"));
    EXPECT_FALSE(AIChatClient::errorBodyMessage(R"({"error":{"message":3}})").has_value());
    EXPECT_FALSE(AIChatClient::errorBodyMessage("Internal Server Error").has_value());
}

TEST(SecretRedaction, MasksSecretsAndLongUserText)
{
    EXPECT_EQ(redactedServiceText(QStringLiteral("key sk-abc invalid for 你好世界啊"), {QStringLiteral("sk-abc")},
                                  QStringLiteral("你好世界啊"), 200),
              QStringLiteral("key *** invalid for ***"));
    EXPECT_EQ(redactedServiceText(QStringLiteral("a b a"), {QString()}, QStringLiteral("a"), 3), QStringLiteral("a b"));
}

TEST(YoudaoSign, InputCountsUserPerceivedCharacters)
{
    const QString twenty = QStringLiteral("abcdefghijKLMNOPQRST");
    const QString twentyFive = QStringLiteral("abcdefghijKLMNOPQRSTuvwxy");
    const QString thumbs = QStringLiteral("👍🏽"); // one character, four UTF-16 units
    const QString accented = QStringLiteral("e\u0301"); // one character with a combining mark
    const QList<QPair<QString, QString>> cases{
        {twenty, twenty},
        {twentyFive, QStringLiteral("abcdefghij25PQRSTuvwxy")},
        {QStringLiteral("截图工具"), QStringLiteral("截图工具")},
        {thumbs + accented + QString(18, QLatin1Char('a')), thumbs + accented + QString(18, QLatin1Char('a'))},
        {thumbs + accented + QString(19, QLatin1Char('a')),
         thumbs + accented + QString(8, QLatin1Char('a')) + QStringLiteral("21") + QString(10, QLatin1Char('a'))},
    };
    for (const auto &[text, input] : cases)
        EXPECT_EQ(YoudaoTranslateClient::signInput(text), input) << text.toStdString();
}

TEST(YoudaoSign, MatchesAnIndependentlyComputedVector)
{
    // sha256("zq7-mn41-trw" + input + salt + curtime + "zq7-mn41-vbxhud"), computed outside this code.
    const QString salt = QStringLiteral("6F2D2A8E-1C3B-4A5D-9E7F-0123456789AB");
    EXPECT_EQ(YoudaoTranslateClient::sign(QStringLiteral("zq7-mn41-trw"), QStringLiteral("abcdefghijKLMNOPQRSTuvwxy"), salt,
                                          QStringLiteral("1700000000"), QStringLiteral("zq7-mn41-vbxhud")),
              QStringLiteral("117eb49520562dc213615e7a65c9b5f717d029cea73f775b881be2d66f346509"));
    EXPECT_EQ(YoudaoTranslateClient::sign(QStringLiteral("zq7-mn41-trw"), QStringLiteral("截图工具"), salt,
                                          QStringLiteral("1700000000"), QStringLiteral("zq7-mn41-vbxhud")),
              QStringLiteral("06c52440db0aacf74f5cd2d662ca5dda09d40b68065372e10680f8d01237d277"));
}

TEST(YoudaoForm, ValuesAreAlwaysEncoded)
{
    EXPECT_EQ(YoudaoTranslateClient::formEncode({{"q", "a&b=c"}, {"to", "zh-CHS"}}), QByteArray("q=a%26b%3Dc&to=zh-CHS"));
    EXPECT_EQ(YoudaoTranslateClient::formEncode({{"q", "你好 世界"}}), QStringLiteral("q=你好%20世界").toUtf8());
    EXPECT_EQ(YoudaoTranslateClient::formEncode({{"q", "1+1\n~_.%"}}), QByteArray("q=1%2B1%0A~_.%25"));
    EXPECT_EQ(YoudaoTranslateClient::formEncode({{"q", "e\u0301"}}), QStringLiteral("q=e\u0301").toUtf8());
}

TEST(YoudaoCodes, LanguageCodesAndSingleWords)
{
    using C = YoudaoTranslateClient;
    const QList<QPair<std::optional<QString>, std::optional<QString>>> codes{
        {QStringLiteral("zh-Hans"), QStringLiteral("zh-CHS")}, {QStringLiteral("zh"), QStringLiteral("zh-CHS")},
        {QStringLiteral("zh-Hant"), QStringLiteral("zh-CHT")}, {QStringLiteral("zh-TW"), QStringLiteral("zh-CHT")},
        {QStringLiteral("zh-HK"), QStringLiteral("zh-CHT")},   {QStringLiteral("en-US"), QStringLiteral("en")},
        {QStringLiteral("ja"), QStringLiteral("ja")},          {QString(), std::nullopt},
        {std::nullopt, std::nullopt},                          {QStringLiteral("-x"), std::nullopt},
    };
    for (const auto &[identifier, code] : codes)
        EXPECT_EQ(C::youdaoLanguageCode(identifier), code) << identifier.value_or("<none>").toStdString();

    for (const char *word : {"serendipity", " well-known\n", "don't", "A"})
        EXPECT_TRUE(C::isSingleWord(QString::fromUtf8(word))) << word;
    for (const char *text : {"two words", "", "  ", "翻译", "naïve", "abc1", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(C::isSingleWord(QString::fromUtf8(text))) << text;
}

TEST(YoudaoReply, TranslateReplies)
{
    using C = YoudaoTranslateClient;
    auto full = C::parseTranslateReply(R"({"errorCode":"0","translation":["你好","世界"],
        "basic":{"uk-phonetic":"həˈləʊ","us-phonetic":"həˈloʊ","explains":["int. 喂","n. 招呼"]},
        "web":[{"key":"a","value":["1","2"]},{"key":"b","value":[]},{"key":"c","value":["3"]},{"key":"d","value":["4"]},{"key":"e","value":["5"]}]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->translation, QStringLiteral("你好\n世界"));
    EXPECT_EQ(full->ukPhonetic, QStringLiteral("həˈləʊ"));
    EXPECT_FALSE(full->phonetic.has_value());
    EXPECT_EQ(full->explains, (QStringList{"int. 喂", "n. 招呼"}));
    // The first three elements only; a bad one is skipped, not replaced.
    ASSERT_EQ(full->webPhrases.size(), 2);
    EXPECT_EQ(full->webPhrases[0], (C::Phrase{"a", "1；2"}));
    EXPECT_EQ(full->webPhrases[1], (C::Phrase{"c", "3"}));

    auto refused = C::parseTranslateReply(R"({"errorCode":"202"})");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().userMessage(), QStringLiteral("有道翻译失败：签名校验失败，请检查应用密钥（错误码 202）"));
    for (const char *bad : {R"({"errorCode":"0","translation":[]})", R"({"errorCode":0,"translation":["x"]})",
                            R"({"translation":["x"]})", R"({"errorCode":"0","translation":["x",1]})", "[]"})
        EXPECT_TRUE(C::parseTranslateReply(bad).error().is(AIServiceError::Kind::invalidResponse)) << bad;
    EXPECT_FALSE(C::parseTranslateReply("{").error().service.has_value());
}

TEST(YoudaoReply, DictionaryEntries)
{
    using C = YoudaoTranslateClient;
    const QByteArray full = R"({
      "ec":{"word":[{"ukphone":"ˌserənˈdɪpəti","usphone":"ˌserənˈdɪpəti",
             "trs":[{"tr":[{"l":{"i":["n. 意外发现珍奇事物的本领"]}}]},{"tr":[{"l":{"i":[1, "n. ", "机缘"]}}]},{"nope":1}]}]},
      "phrs":{"phrs":[{"phr":{"headword":{"l":{"i":"by serendipity"}},"trs":[{"tr":{"l":{"i":"偶然地"}}}]}},{"bad":1}]},
      "blng_sents_part":{"sentence-pair":[{"sentence":"S1","sentence-translation":"T1"},{"sentence":"S2"},
                                          {"sentence":"S3","sentence-translation":"T3"}]}})";
    auto entry = C::parseDictionaryReply(full);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->explains, (QStringList{"n. 意外发现珍奇事物的本领", "n. 机缘"}));
    EXPECT_EQ(entry->ukPhonetic, QStringLiteral("ˌserənˈdɪpəti"));
    ASSERT_EQ(entry->webPhrases.size(), 1);
    EXPECT_EQ(entry->webPhrases[0], (C::Phrase{"by serendipity", "偶然地"}));
    ASSERT_EQ(entry->examples.size(), 1); // the first two pairs only, the second incomplete
    EXPECT_EQ(entry->examples[0], (C::Example{"S1", "T1"}));

    // "word" as an object works too; phonetics or phrases alone are no entry.
    EXPECT_TRUE(C::parseDictionaryReply(R"({"ec":{"word":{"trs":[{"tr":[{"l":{"i":["x"]}}]}]}}})"));
    EXPECT_FALSE(C::parseDictionaryReply(R"({"ec":{"word":[{"ukphone":"a"}]},
        "phrs":{"phrs":[{"phr":{"headword":{"l":{"i":"p"}},"trs":[{"tr":{"l":{"i":"m"}}}]}}]}})"));
    EXPECT_FALSE(C::parseDictionaryReply("null"));
}

TEST(YoudaoDisplay, PlainAndFullEntries)
{
    YoudaoTranslateClient::DictionaryResult plain;
    plain.translation = QStringLiteral("你好");
    plain.ukPhonetic = QStringLiteral("x");
    EXPECT_EQ(plain.displayText(), QStringLiteral("你好"));

    YoudaoTranslateClient::DictionaryResult full;
    full.translation = QStringLiteral("意外发现");
    full.ukPhonetic = QStringLiteral("uk");
    full.usPhonetic = QStringLiteral("us");
    full.phonetic = QStringLiteral("ignored");
    full.explains = {QStringLiteral("n. 一"), QStringLiteral("v. 二")};
    full.webPhrases = {{QStringLiteral("p"), QStringLiteral("m")}};
    full.examples = {{QStringLiteral("S"), QStringLiteral("T")}};
    EXPECT_EQ(full.displayText(), QStringLiteral("意外发现\n\nUK /uk/  ·  US /us/\n\nn. 一\nv. 二\n\n短语\np — m\n\n例句\nS\nT"));

    YoudaoTranslateClient::DictionaryResult onlyPhonetic;
    onlyPhonetic.phonetic = QStringLiteral("ph");
    onlyPhonetic.explains = {QStringLiteral("n. x")};
    EXPECT_EQ(onlyPhonetic.displayText(), QStringLiteral("/ph/\n\nn. x"));
}

TEST(LanguageDetection, ScriptsDecide)
{
    const QList<QPair<QString, std::optional<QString>>> cases{
        {"Hello world", QStringLiteral("en")},       {"截图工具", QStringLiteral("zh-Hans")},
        {"翻譯結果", QStringLiteral("zh-Hant")},      {"日本語のテキスト", QStringLiteral("ja")},
        {"한국어", QStringLiteral("ko")},             {"12345", std::nullopt},
        {"", std::nullopt},                           {"第二行 mixed 内容", QStringLiteral("zh-Hans")},
    };
    for (const auto &[text, language] : cases)
        EXPECT_EQ(detectLanguage(text), language) << text.toStdString();
}

TEST(LanguageDetection, TargetRuleAndNames)
{
    const QList<std::tuple<QString, std::optional<QString>, QString>> cases{
        {"zh-Hans", QStringLiteral("en"), "zh-Hans"},   {"zh-Hans", QStringLiteral("zh-Hans"), "en"},
        {"zh-Hans", QStringLiteral("zh-Hant"), "en"},   {"ja", QStringLiteral("ja"), "zh-Hans"},
        {"en-GB", QStringLiteral("en"), "zh-Hans"},     {"en", QStringLiteral("zh-Hans"), "en"},
        {"ko", std::nullopt, "ko"},
    };
    for (const auto &[configured, detected, target] : cases)
        EXPECT_EQ(translationTarget(configured, detected), target) << configured.toStdString();
    EXPECT_EQ(languageDisplayName(QStringLiteral("zh-Hans")), QStringLiteral("中文"));
    EXPECT_EQ(languageDisplayName(QStringLiteral("en")), QStringLiteral("English"));
    EXPECT_EQ(languageDisplayName(QStringLiteral("ja")), QStringLiteral("日本語"));
    EXPECT_EQ(languageDisplayName(QStringLiteral("ko")), QStringLiteral("한국어"));
    EXPECT_EQ(languageDisplayName(QStringLiteral("fr")), QStringLiteral("fr"));
}

TEST(TranslationPromptText, DefaultAndSubstitution)
{
    const QString prompt = defaultTranslationPrompt();
    EXPECT_EQ(prompt.split(QLatin1Char('\n')).size(), 21);
    EXPECT_FALSE(prompt.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(prompt.split(QLatin1Char('\n')).at(8), QStringLiteral("UK /<英式音标>/  ·  US /<美式音标>/"));
    EXPECT_EQ(translationPrompt(QStringLiteral(" \n "), QStringLiteral("English")),
              QString(prompt).replace(QStringLiteral("{{目标语言}}"), QStringLiteral("English")));
    EXPECT_EQ(translationPrompt(QStringLiteral(" To {{target language}} / {{目标语言}} {{other}} "), QStringLiteral("English")),
              QStringLiteral("To English / English {{other}}"));
}
