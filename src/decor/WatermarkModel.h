#pragma once
// A text watermark drawn over a capture, once at a corner or tiled diagonally.
// A plain value passed through the capture options and the overlay unchanged.
#include "core/Expected.h"
#include "core/JsonError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

enum class WatermarkKind { plain, dynamic, enterprise };
QString rawValue(WatermarkKind);
std::optional<WatermarkKind> watermarkKindFromRaw(const QString &raw);

enum class WatermarkPosition { topLeft, topRight, bottomLeft, bottomRight, center, tiled };
QString rawValue(WatermarkPosition);
std::optional<WatermarkPosition> watermarkPositionFromRaw(const QString &raw);
QString title(WatermarkPosition);

struct WatermarkModel
{
    QUuid id = QUuid::createUuid();
    QString name;
    WatermarkKind kind = WatermarkKind::plain;
    QString text;
    WatermarkPosition position = WatermarkPosition::tiled;
    double opacity = 0.3;
    double fontSize = 14;
    QString colorHex = QStringLiteral("#000000");
    QString icon = QStringLiteral("drop");

    bool operator==(const WatermarkModel &) const = default;

    // "watermarks.json" object form; every one of the nine keys is required.
    QJsonObject toJson() const;
    static Expected<WatermarkModel, JsonError> fromJson(const QJsonValue &value);

    // The four built-in watermarks, built once per process.
    static const QList<WatermarkModel> &presets();
};

// Colours offered by the watermark colour controls.
const QStringList &watermarkColorPresets();

struct WatermarkError
{
    enum class Kind { applyFailed };
    Kind kind = Kind::applyFailed;
    QString userMessage() const { return QStringLiteral("水印叠加失败"); }
};
