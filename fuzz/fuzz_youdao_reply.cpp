// Replies of Youdao's text API as the client reads them; the input is also
// sent as a form value, which must come back whole and add no field.
#include "FuzzSupport.h"

#include "ocr/YoudaoTranslateClient.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzsupport::bytes(data, size);
    const auto result = YoudaoTranslateClient::parseTranslateReply(body);
    if (result) {
        FUZZ_CHECK(result->webPhrases.size() <= 3);
        FUZZ_CHECK(result->examples.isEmpty());
        const QString shown = result->displayText();
        if (result->explains.isEmpty())
            FUZZ_CHECK(shown == result->translation);
    } else {
        FUZZ_CHECK(!result.error().userMessage().isEmpty());
    }

    const QString text = QString::fromUtf8(body);
    const QByteArray form = YoudaoTranslateClient::formEncode({{QStringLiteral("q"), text}});
    FUZZ_CHECK(form.startsWith("q="));
    FUZZ_CHECK(!form.mid(2).contains('&') && !form.mid(2).contains('=') && !form.mid(2).contains('+'));
    FUZZ_CHECK(QString::fromUtf8(QByteArray::fromPercentEncoding(form.mid(2))) == text);
    (void)YoudaoTranslateClient::signInput(text);
    return 0;
}
