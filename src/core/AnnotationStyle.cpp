#include "AnnotationStyle.h"

#include <algorithm>

#include "EnumTable.h"
#include "JsonCoding.h"

namespace {
const EnumTable<ShapeVariant> &shapes()
{
    static const EnumTable<ShapeVariant> t{
        {ShapeVariant::stroke, "stroke"}, {ShapeVariant::fill, "fill"}, {ShapeVariant::dashed, "dashed"}};
    return t;
}
const EnumTable<ArrowVariant> &arrows()
{
    static const EnumTable<ArrowVariant> t{
        {ArrowVariant::straight, "straight"}, {ArrowVariant::curved, "curved"}, {ArrowVariant::dashed, "dashed"}};
    return t;
}
const EnumTable<ArrowHeadStyle> &heads()
{
    static const EnumTable<ArrowHeadStyle> t{{ArrowHeadStyle::solid, "solid"}, {ArrowHeadStyle::line, "line"}};
    return t;
}
const EnumTable<MosaicMode> &mosaics()
{
    static const EnumTable<MosaicMode> t{{MosaicMode::pixelate, "pixelate"}, {MosaicMode::blur, "blur"}};
    return t;
}
} // namespace

QString rawValue(ShapeVariant value) { return shapes().raw(value); }
QString rawValue(ArrowVariant value) { return arrows().raw(value); }
QString rawValue(ArrowHeadStyle value) { return heads().raw(value); }
QString rawValue(MosaicMode value) { return mosaics().raw(value); }
std::optional<ShapeVariant> shapeVariantFromRaw(const QString &raw) { return shapes().fromRaw(raw); }
std::optional<ArrowVariant> arrowVariantFromRaw(const QString &raw) { return arrows().fromRaw(raw); }
std::optional<ArrowHeadStyle> arrowHeadStyleFromRaw(const QString &raw) { return heads().fromRaw(raw); }
std::optional<MosaicMode> mosaicModeFromRaw(const QString &raw) { return mosaics().fromRaw(raw); }
const QList<ShapeVariant> &allShapeVariants() { return shapes().cases(); }
const QList<ArrowVariant> &allArrowVariants() { return arrows().cases(); }
const QList<ArrowHeadStyle> &allArrowHeadStyles() { return heads().cases(); }
const QList<MosaicMode> &allMosaicModes() { return mosaics().cases(); }

int AnnotationStyle::paletteIndex() const
{
    return int(std::clamp<qint64>(colorIndex, 0, paletteSize - 1));
}

QJsonObject AnnotationStyle::toJson() const
{
    return QJsonObject{
        {QStringLiteral("colorIndex"), double(colorIndex)},
        {QStringLiteral("thickness"), thickness},
        {QStringLiteral("shapeVariant"), rawValue(shapeVariant)},
        {QStringLiteral("cornerRadius"), cornerRadius},
        {QStringLiteral("arrowVariant"), rawValue(arrowVariant)},
        {QStringLiteral("arrowHead"), rawValue(arrowHead)},
        {QStringLiteral("arrowHeadSize"), arrowHeadSize},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("textMediumWeight"), textMediumWeight},
        {QStringLiteral("textBackground"), textBackground},
        {QStringLiteral("shapeOpacity"), shapeOpacity},
        {QStringLiteral("mosaicMode"), rawValue(mosaicMode)},
        {QStringLiteral("brushSize"), brushSize},
        {QStringLiteral("badgeDiameter"), badgeDiameter},
    };
}

Expected<AnnotationStyle, JsonError> AnnotationStyle::fromJson(const QJsonValue &value)
{
    AnnotationStyle s;
    json::ObjectReader r(value, QString());
    r.required(QStringLiteral("colorIndex"), s.colorIndex);
    r.required(QStringLiteral("thickness"), s.thickness);
    r.requiredEnum(QStringLiteral("shapeVariant"), s.shapeVariant, shapeVariantFromRaw);
    r.required(QStringLiteral("cornerRadius"), s.cornerRadius);
    r.requiredEnum(QStringLiteral("arrowVariant"), s.arrowVariant, arrowVariantFromRaw);
    r.requiredEnum(QStringLiteral("arrowHead"), s.arrowHead, arrowHeadStyleFromRaw);
    r.required(QStringLiteral("arrowHeadSize"), s.arrowHeadSize);
    r.required(QStringLiteral("fontSize"), s.fontSize);
    r.required(QStringLiteral("textMediumWeight"), s.textMediumWeight);
    r.required(QStringLiteral("textBackground"), s.textBackground);
    r.required(QStringLiteral("shapeOpacity"), s.shapeOpacity);
    r.requiredEnum(QStringLiteral("mosaicMode"), s.mosaicMode, mosaicModeFromRaw);
    r.required(QStringLiteral("brushSize"), s.brushSize);
    r.required(QStringLiteral("badgeDiameter"), s.badgeDiameter);
    if (!r.ok())
        return unexpected(*r.error());
    // The editor only ever writes 0...4; anything else came from a damaged or
    // hand-edited file and would index past the palette.
    s.colorIndex = s.paletteIndex();
    return s;
}
