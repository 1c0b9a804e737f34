// The single-instance socket's frames: a stream of length headers and
// payloads as a peer could send them.
#include "FuzzSupport.h"

#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray stream = fuzzsupport::bytes(data, size);
    while (stream.size() >= 4) {
        const auto total = SingleInstance::frameSize(stream.left(4));
        if (!total)
            break;
        FUZZ_CHECK(*total >= 8 && *total <= 8 + SingleInstance::maxMessageBytes);
        if (stream.size() < *total)
            break;
        const QByteArray payload = stream.mid(4, *total - 4);
        stream.remove(0, *total);
        const auto items = SingleInstance::decodePayload(payload);
        if (!items)
            continue;
        FUZZ_CHECK(items->size() <= SingleInstance::maxItems);
        // What a sender would encode for these items decodes to them again.
        const QByteArray frame = SingleInstance::encode(*items);
        const auto again = SingleInstance::decodePayload(frame.mid(4));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(*again == *items);
    }
    return 0;
}
