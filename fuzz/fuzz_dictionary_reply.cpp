// Replies of the dictionary as the client reads them, merged into a plain
// translation the way a single word's result is.
#include "FuzzSupport.h"

#include "ocr/YoudaoTranslateClient.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto entry = YoudaoTranslateClient::parseDictionaryReply(fuzzsupport::bytes(data, size));
    if (!entry)
        return 0;
    FUZZ_CHECK(!entry->explains.isEmpty() || !entry->examples.isEmpty());
    FUZZ_CHECK(entry->webPhrases.size() <= 3 && entry->examples.size() <= 2);
    YoudaoTranslateClient::DictionaryResult plain;
    plain.translation = QStringLiteral("译文");
    const auto merged = YoudaoTranslateClient::merge(plain, *entry);
    FUZZ_CHECK(merged.translation == plain.translation);
    FUZZ_CHECK(merged.examples == entry->examples);
    (void)merged.displayText();
    return 0;
}
