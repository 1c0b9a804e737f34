#include "decor/TemplateModel.h"

#include <QJsonArray>

QString rawValue(TemplateTextStyle style)
{
    switch (style) {
    case TemplateTextStyle::automatic: return QStringLiteral("auto");
    case TemplateTextStyle::light: return QStringLiteral("light");
    case TemplateTextStyle::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<TemplateTextStyle> templateTextStyleFromRaw(const QString &raw)
{
    for (auto s : {TemplateTextStyle::automatic, TemplateTextStyle::light, TemplateTextStyle::dark})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString title(TemplateTextStyle style)
{
    switch (style) {
    case TemplateTextStyle::automatic: return QStringLiteral("自动");
    case TemplateTextStyle::light: return QStringLiteral("浅色");
    case TemplateTextStyle::dark: return QStringLiteral("深色");
    }
    return {};
}

namespace {

// Reads an optional key: absent or null gives the fallback, a wrong type fails.
bool readString(const QJsonObject &o, const char *key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readNumber(const QJsonObject &o, const char *key, double &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

} // namespace

QJsonObject TemplateModel::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("name"), name);
    if (title)
        o.insert(QStringLiteral("title"), *title);
    if (subtitle)
        o.insert(QStringLiteral("subtitle"), *subtitle);
    if (logoPath)
        o.insert(QStringLiteral("logoPath"), *logoPath);
    if (border)
        o.insert(QStringLiteral("border"), QJsonObject{{QStringLiteral("width"), border->width},
                                                       {QStringLiteral("cornerRadius"), border->cornerRadius},
                                                       {QStringLiteral("colorHex"), border->colorHex}});
    if (shadow)
        o.insert(QStringLiteral("shadow"), QJsonObject{{QStringLiteral("radius"), shadow->radius},
                                                       {QStringLiteral("opacity"), shadow->opacity},
                                                       {QStringLiteral("offsetY"), shadow->offsetY}});
    if (background.kind == TemplateBackground::Kind::solid)
        o.insert(QStringLiteral("background"),
                 QJsonObject{{QStringLiteral("solid"), QJsonObject{{QStringLiteral("hex"), background.hex}}}});
    else
        o.insert(QStringLiteral("background"),
                 QJsonObject{{QStringLiteral("gradient"), QJsonObject{{QStringLiteral("fromHex"), background.fromHex},
                                                                     {QStringLiteral("toHex"), background.toHex}}}});
    o.insert(QStringLiteral("textStyle"), rawValue(textStyle));
    o.insert(QStringLiteral("padding"), padding);
    o.insert(QStringLiteral("enabledFields"), QJsonArray::fromStringList(enabledFields));
    o.insert(QStringLiteral("showsChrome"), showsChrome);
    return o;
}

Expected<TemplateModel, JsonError> TemplateModel::fromJson(const QJsonValue &value)
{
    auto fail = [](const char *key, const char *reason) {
        return unexpected(JsonError{QLatin1String(key), QLatin1String(reason)});
    };
    if (!value.isObject())
        return fail("", "expected an object");
    const QJsonObject o = value.toObject();
    TemplateModel t;
    const QJsonValue idValue = o.value(QStringLiteral("id"));
    const QJsonValue nameValue = o.value(QStringLiteral("name"));
    if (!idValue.isString())
        return fail("id", "missing or not a string");
    if (!nameValue.isString())
        return fail("name", "missing or not a string");
    t.id = QUuid::fromString(idValue.toString());
    if (t.id.isNull())
        return fail("id", "not a UUID");
    t.name = nameValue.toString();
    if (!readString(o, "title", t.title) || !readString(o, "subtitle", t.subtitle)
        || !readString(o, "logoPath", t.logoPath))
        return fail("title/subtitle/logoPath", "not a string");

    const QJsonValue borderValue = o.value(QStringLiteral("border"));
    if (borderValue.isObject()) {
        const QJsonObject b = borderValue.toObject();
        TemplateBorder border;
        if (!readNumber(b, "width", border.width) || !readNumber(b, "cornerRadius", border.cornerRadius)
            || !b.value(QStringLiteral("colorHex")).isString())
            return fail("", "invalid value");
        border.colorHex = b.value(QStringLiteral("colorHex")).toString();
        t.border = border;
    } else if (!borderValue.isUndefined() && !borderValue.isNull()) {
        return fail("", "invalid value");
    }

    const QJsonValue shadowValue = o.value(QStringLiteral("shadow"));
    if (shadowValue.isObject()) {
        const QJsonObject s = shadowValue.toObject();
        TemplateShadow shadow;
        if (!readNumber(s, "radius", shadow.radius) || !readNumber(s, "opacity", shadow.opacity)
            || !readNumber(s, "offsetY", shadow.offsetY))
            return fail("", "invalid value");
        t.shadow = shadow;
    } else if (!shadowValue.isUndefined() && !shadowValue.isNull()) {
        return fail("", "invalid value");
    }

    const QJsonValue bgValue = o.value(QStringLiteral("background"));
    if (bgValue.isObject()) {
        const QJsonObject bg = bgValue.toObject();
        const bool hasSolid = bg.contains(QStringLiteral("solid"));
        const bool hasGradient = bg.contains(QStringLiteral("gradient"));
        if (hasSolid == hasGradient)
            return fail("background", "Invalid number of keys found, expected one.");
        const QJsonObject inner = bg.value(hasSolid ? QStringLiteral("solid") : QStringLiteral("gradient")).toObject();
        if (hasSolid) {
            if (!inner.value(QStringLiteral("hex")).isString())
                return fail("", "invalid value");
            t.background = TemplateBackground::solid(inner.value(QStringLiteral("hex")).toString());
        } else {
            if (!inner.value(QStringLiteral("fromHex")).isString() || !inner.value(QStringLiteral("toHex")).isString())
                return fail("", "invalid value");
            t.background = TemplateBackground::gradient(inner.value(QStringLiteral("fromHex")).toString(),
                                                        inner.value(QStringLiteral("toHex")).toString());
        }
    } else if (!bgValue.isUndefined() && !bgValue.isNull()) {
        return fail("", "invalid value");
    }

    const QJsonValue styleValue = o.value(QStringLiteral("textStyle"));
    if (!styleValue.isUndefined() && !styleValue.isNull()) {
        const auto style = styleValue.isString() ? templateTextStyleFromRaw(styleValue.toString()) : std::nullopt;
        if (!style)
            return fail("", "invalid value");
        t.textStyle = *style;
    }
    const QJsonValue paddingValue = o.value(QStringLiteral("padding"));
    if (!paddingValue.isUndefined() && !paddingValue.isNull()) {
        if (!paddingValue.isDouble())
            return fail("", "invalid value");
        t.padding = paddingValue.toDouble();
    }
    const QJsonValue fieldsValue = o.value(QStringLiteral("enabledFields"));
    if (!fieldsValue.isUndefined() && !fieldsValue.isNull()) {
        if (!fieldsValue.isArray())
            return fail("", "invalid value");
        QStringList fields;
        for (const QJsonValue &f : fieldsValue.toArray()) {
            if (!f.isString())
                return fail("", "invalid value");
            fields << f.toString();
        }
        t.enabledFields = fields;
    }
    const QJsonValue chromeValue = o.value(QStringLiteral("showsChrome"));
    if (!chromeValue.isUndefined() && !chromeValue.isNull()) {
        if (!chromeValue.isBool())
            return fail("", "invalid value");
        t.showsChrome = chromeValue.toBool();
    }
    return t;
}

namespace {
TemplateModel preset(const QString &name, std::optional<QString> title, std::optional<QString> subtitle,
                     TemplateBackground background, double borderWidth, double padding, bool showsChrome)
{
    TemplateModel t;
    t.name = name;
    t.title = std::move(title);
    t.subtitle = std::move(subtitle);
    t.background = std::move(background);
    t.border = TemplateBorder{borderWidth, 12, QStringLiteral("#E0E0E0")};
    t.shadow = TemplateShadow{24, 0.25, 8};
    t.padding = padding;
    t.showsChrome = showsChrome;
    return t;
}
} // namespace

const QList<TemplateModel> &TemplateModel::classicPresets()
{
    static const QList<TemplateModel> presets{
        preset(QStringLiteral("技术分享"), QStringLiteral("{{用户名}}技术分享"), QStringLiteral("{{设备名称}} · {{日期}}"),
               TemplateBackground::gradient(QStringLiteral("#1B1D2C"), QStringLiteral("#2B2741")), 1, 26, true),
        preset(QStringLiteral("深色简约"), std::nullopt, std::nullopt,
               TemplateBackground::solid(QStringLiteral("#232532")), 0, 26, true),
        preset(QStringLiteral("公司资料"), QStringLiteral("公司资料"), QStringLiteral("{{日期}}"),
               TemplateBackground::gradient(QStringLiteral("#F3F5FE"), QStringLiteral("#CFD3E5")), 1, 26, true),
    };
    return presets;
}

const QList<TemplateModel> &TemplateModel::beautifyPresets()
{
    auto gradient = [](const char *name, const char *from, const char *to) {
        return preset(QString::fromUtf8(name), std::nullopt, std::nullopt,
                      TemplateBackground::gradient(QLatin1String(from), QLatin1String(to)), 0, 48, false);
    };
    static const QList<TemplateModel> presets{
        gradient("靛紫渐变", "#6366F1", "#8B5CF6"), gradient("落日渐变", "#F97316", "#EC4899"),
        gradient("海洋渐变", "#0EA5E9", "#6366F1"), gradient("森林渐变", "#10B981", "#14B8A6"),
        gradient("石墨底", "#23252F", "#3A3D4D"),
    };
    return presets;
}
