// "templates.json" and "watermarks.json" records: decoded as the managers
// load them, written back and decoded again, then rendered at a small scale
// around a small capture (the numbers in these files are hand-editable).
#include "FuzzSupport.h"

#include "decor/TemplateModel.h"
#include "decor/TemplateRenderer.h"
#include "decor/WatermarkModel.h"
#include "decor/WatermarkRenderer.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QImage capture = [] {
        QImage image(24, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 120, 200));
        return image;
    }();
    const QJsonDocument doc = QJsonDocument::fromJson(fuzzsupport::bytes(data, size));
    const QJsonArray records = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    for (const QJsonValue &record : records) {
        if (const auto templ = TemplateModel::fromJson(record)) {
            const auto again = TemplateModel::fromJson(templ->toJson());
            FUZZ_CHECK(again.hasValue());
            FUZZ_CHECK(*again == *templ);
            (void)renderTemplateImage(capture, *templ, 0.25);
        }
        if (const auto mark = WatermarkModel::fromJson(record)) {
            const auto again = WatermarkModel::fromJson(mark->toJson());
            FUZZ_CHECK(again.hasValue());
            FUZZ_CHECK(*again == *mark);
            (void)renderWatermarkImage(capture, *mark, 0.25);
        }
    }
    return 0;
}
