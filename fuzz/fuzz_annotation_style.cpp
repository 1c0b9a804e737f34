// The stored drawing style of the annotation tools.
#include "FuzzSupport.h"

#include "core/AnnotationStyle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(fuzzsupport::bytes(data, size));
    const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const auto style = AnnotationStyle::fromJson(value);
    if (style) {
        const auto again = AnnotationStyle::fromJson(style->toJson());
        FUZZ_CHECK(again.hasValue());
        FUZZ_CHECK(*again == *style);
    }
    return 0;
}
