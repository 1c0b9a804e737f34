#include "decor/WatermarkModel.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<WatermarkKind, const char *>, 3> kKinds{{
    {WatermarkKind::plain, "plain"}, {WatermarkKind::dynamic, "dynamic"}, {WatermarkKind::enterprise, "enterprise"}}};
struct PositionRow { WatermarkPosition position; const char *raw; const char *title; };
constexpr std::array<PositionRow, 6> kPositions{{
    {WatermarkPosition::topLeft, "topLeft", "左上"},       {WatermarkPosition::topRight, "topRight", "右上"},
    {WatermarkPosition::bottomLeft, "bottomLeft", "左下"}, {WatermarkPosition::bottomRight, "bottomRight", "右下"},
    {WatermarkPosition::center, "center", "居中"},         {WatermarkPosition::tiled, "tiled", "平铺"}}};
} // namespace

QString rawValue(WatermarkKind kind)
{
    for (const auto &[k, raw] : kKinds)
        if (k == kind)
            return QLatin1String(raw);
    return {};
}

std::optional<WatermarkKind> watermarkKindFromRaw(const QString &raw)
{
    for (const auto &[k, r] : kKinds)
        if (raw == QLatin1String(r))
            return k;
    return std::nullopt;
}

QString rawValue(WatermarkPosition position)
{
    for (const auto &row : kPositions)
        if (row.position == position)
            return QLatin1String(row.raw);
    return {};
}

std::optional<WatermarkPosition> watermarkPositionFromRaw(const QString &raw)
{
    for (const auto &row : kPositions)
        if (raw == QLatin1String(row.raw))
            return row.position;
    return std::nullopt;
}

QString title(WatermarkPosition position)
{
    for (const auto &row : kPositions)
        if (row.position == position)
            return QString::fromUtf8(row.title);
    return {};
}

QJsonObject WatermarkModel::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("kind"), rawValue(kind)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("position"), rawValue(position)},
                       {QStringLiteral("opacity"), opacity},
                       {QStringLiteral("fontSize"), fontSize},
                       {QStringLiteral("colorHex"), colorHex},
                       {QStringLiteral("icon"), icon}};
}

Expected<WatermarkModel, JsonError> WatermarkModel::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return unexpected(JsonError{QString(), QStringLiteral("expected an object")});
    const QJsonObject o = value.toObject();
    for (const char *key : {"id", "name", "kind", "text", "position", "colorHex", "icon"})
        if (!o.value(QLatin1String(key)).isString())
            return unexpected(JsonError{QLatin1String(key), QStringLiteral("missing or not a string")});
    for (const char *key : {"opacity", "fontSize"})
        if (!o.value(QLatin1String(key)).isDouble())
            return unexpected(JsonError{QLatin1String(key), QStringLiteral("missing or not a number")});
    WatermarkModel w;
    w.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
    const auto kind = watermarkKindFromRaw(o.value(QStringLiteral("kind")).toString());
    const auto position = watermarkPositionFromRaw(o.value(QStringLiteral("position")).toString());
    if (w.id.isNull() || !kind || !position)
        return unexpected(JsonError{QString(), QStringLiteral("bad id, kind or position")});
    w.name = o.value(QStringLiteral("name")).toString();
    w.kind = *kind;
    w.text = o.value(QStringLiteral("text")).toString();
    w.position = *position;
    w.opacity = o.value(QStringLiteral("opacity")).toDouble();
    w.fontSize = o.value(QStringLiteral("fontSize")).toDouble();
    w.colorHex = o.value(QStringLiteral("colorHex")).toString();
    w.icon = o.value(QStringLiteral("icon")).toString();
    return w;
}

const QList<WatermarkModel> &WatermarkModel::presets()
{
    auto make = [](const char *name, WatermarkKind kind, const char *text, double opacity, const char *icon) {
        WatermarkModel w;
        w.name = QString::fromUtf8(name);
        w.kind = kind;
        w.text = QString::fromUtf8(text);
        w.opacity = opacity;
        w.icon = QLatin1String(icon);
        return w;
    };
    static const QList<WatermarkModel> list{
        make("默认水印", WatermarkKind::plain, "© {{用户名}}", 0.3, "drop"),
        make("原创作品", WatermarkKind::plain, "© {{用户名}}", 0.3, "drop.fill"),
        make("公司资料", WatermarkKind::enterprise, "CONFIDENTIAL / 内部资料 禁止传播", 0.15, "checkmark.shield"),
        make("动态水印", WatermarkKind::dynamic, "仅供：{{用户名}} / 时间：{{时间}}", 0.15, "lock"),
    };
    return list;
}

const QStringList &watermarkColorPresets()
{
    static const QStringList colors{QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("#8E8E93"),
                                    QStringLiteral("#FF3B30"), QStringLiteral("#FF9F0A"), QStringLiteral("#0A84FF"),
                                    QStringLiteral("#30D158")};
    return colors;
}
