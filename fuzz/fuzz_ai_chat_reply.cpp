// Replies of both chat dialects and their error bodies as the client reads
// them.
#include "FuzzSupport.h"

#include "ocr/AIChatClient.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzsupport::bytes(data, size);
    for (const auto &reply : {AIChatClient::parseOpenAIReply(body), AIChatClient::parseAnthropicReply(body)}) {
        if (reply)
            FUZZ_CHECK(reply.value() == reply.value().trimmed());
        else
            FUZZ_CHECK(!reply.error().userMessage().isEmpty());
    }
    if (const auto message = AIChatClient::errorBodyMessage(body)) {
        const QString shown = AIServiceError::requestFailed(400, *message).errorDescription();
        FUZZ_CHECK(shown.startsWith(QStringLiteral("AI 请求失败（HTTP 400）")));
    }
    return 0;
}
