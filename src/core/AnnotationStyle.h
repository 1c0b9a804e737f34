#pragma once
// The editor's current drawing style: stored in the settings as
// "annotationStyle" and copied into every annotation when it is created.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "core/Expected.h"
#include "core/JsonError.h"

enum class ShapeVariant { stroke, fill, dashed };
enum class ArrowVariant { straight, curved, dashed };
enum class ArrowHeadStyle { solid, line };
enum class MosaicMode { pixelate, blur };

QString rawValue(ShapeVariant value);
QString rawValue(ArrowVariant value);
QString rawValue(ArrowHeadStyle value);
QString rawValue(MosaicMode value);
std::optional<ShapeVariant> shapeVariantFromRaw(const QString &raw);
std::optional<ArrowVariant> arrowVariantFromRaw(const QString &raw);
std::optional<ArrowHeadStyle> arrowHeadStyleFromRaw(const QString &raw);
std::optional<MosaicMode> mosaicModeFromRaw(const QString &raw);
const QList<ShapeVariant> &allShapeVariants();
const QList<ArrowVariant> &allArrowVariants();
const QList<ArrowHeadStyle> &allArrowHeadStyles();
const QList<MosaicMode> &allMosaicModes();

struct AnnotationStyle {
    // The annotation palette has five colours; colorIndex selects one.
    static constexpr qint64 paletteSize = 5;

    qint64 colorIndex = 0;
    double thickness = 3.0;
    ShapeVariant shapeVariant = ShapeVariant::stroke;
    double cornerRadius = 4.0;
    ArrowVariant arrowVariant = ArrowVariant::straight;
    ArrowHeadStyle arrowHead = ArrowHeadStyle::solid;
    double arrowHeadSize = 12.0;
    double fontSize = 14.0;
    bool textMediumWeight = true;
    bool textBackground = false;
    double shapeOpacity = 1.0;
    MosaicMode mosaicMode = MosaicMode::pixelate;
    double brushSize = 24.0;
    double badgeDiameter = 24.0;

    // colorIndex forced into 0...paletteSize-1, for readers that index the palette.
    int paletteIndex() const;

    // All fourteen keys, always.
    QJsonObject toJson() const;
    // All fourteen keys required with their exact types; extra keys ignored.
    // A colorIndex outside the palette is clamped into it (a hand-edited or
    // damaged file must not index past the palette later).
    static Expected<AnnotationStyle, JsonError> fromJson(const QJsonValue &value);

    // Field by field; doubles compare numerically (a NaN equals nothing).
    bool operator==(const AnnotationStyle &other) const = default;
};
