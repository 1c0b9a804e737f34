#pragma once
// A beautify template: the frame drawn around a capture. A plain value that the
// capture flow, the overlay and the template quick pick pass around unchanged.
#include "core/Expected.h"
#include "core/JsonError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

struct TemplateBorder
{
    double width = 0;        // points; 0 or less draws no outline
    double cornerRadius = 0; // points
    QString colorHex;        // "#RRGGBB"
    bool operator==(const TemplateBorder &) const = default;
};

struct TemplateShadow
{
    double radius = 0;  // points; the drawn blur is half of it
    double opacity = 0; // 0...1, alpha of black
    double offsetY = 0; // points, downwards
    bool operator==(const TemplateShadow &) const = default;
};

// Either one colour or a top-left to bottom-right gradient of two.
struct TemplateBackground
{
    enum class Kind { solid, gradient };
    Kind kind = Kind::solid;
    QString hex = QStringLiteral("#F5F5F7"); // solid
    QString fromHex;                         // gradient
    QString toHex;                           // gradient

    static TemplateBackground solid(const QString &hex) { return {Kind::solid, hex, {}, {}}; }
    static TemplateBackground gradient(const QString &from, const QString &to)
    {
        return {Kind::gradient, {}, from, to};
    }
    bool operator==(const TemplateBackground &) const = default;
};

// How the header and footer text colour is chosen. `automatic` is stored as "auto".
enum class TemplateTextStyle { automatic, light, dark };
QString rawValue(TemplateTextStyle);
std::optional<TemplateTextStyle> templateTextStyleFromRaw(const QString &raw);
QString title(TemplateTextStyle);

struct TemplateModel
{
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> logoPath;
    std::optional<TemplateBorder> border;
    std::optional<TemplateShadow> shadow;
    TemplateBackground background;
    TemplateTextStyle textStyle = TemplateTextStyle::automatic;
    double padding = 26;
    QStringList enabledFields{QStringLiteral("日期"), QStringLiteral("用户名"), QStringLiteral("设备名称")};
    bool showsChrome = true;

    bool operator==(const TemplateModel &) const = default;

    // "templates.json" object form; fromJson gives nothing for an object that
    // misses "id"/"name" or holds a value of the wrong type.
    QJsonObject toJson() const;
    static Expected<TemplateModel, JsonError> fromJson(const QJsonValue &value);

    // Built-in presets, built once per process (fresh ids each launch).
    static const QList<TemplateModel> &classicPresets();
    static const QList<TemplateModel> &beautifyPresets();
};

struct TemplateError
{
    enum class Kind { renderFailed };
    Kind kind = Kind::renderFailed;
    QString userMessage() const { return QStringLiteral("模板合成失败"); }
};
