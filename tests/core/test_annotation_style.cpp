#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

#include "core/AnnotationStyle.h"

namespace {
QJsonObject defaultObject() { return AnnotationStyle().toJson(); }
} // namespace

TEST(AnnotationStyle, DefaultsAndRoundTrip)
{
    const QJsonObject o = defaultObject();
    EXPECT_EQ(o.size(), 14);
    EXPECT_EQ(o.value(QStringLiteral("shapeVariant")).toString(), QStringLiteral("stroke"));
    EXPECT_EQ(o.value(QStringLiteral("thickness")).toDouble(), 3.0);
    EXPECT_EQ(o.value(QStringLiteral("textMediumWeight")).toBool(), true);
    EXPECT_EQ(o.value(QStringLiteral("badgeDiameter")).toDouble(), 24.0);
    const auto back = AnnotationStyle::fromJson(o);
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(back.value(), AnnotationStyle());
}

TEST(AnnotationStyle, ReadingRules)
{
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> edit;
        bool ok;
    } cases[] = {
        {"every key missing in turn is checked below", [](QJsonObject &) {}, true},
        {"extra key ignored", [](QJsonObject &o) { o.insert(QStringLiteral("extra"), 1); }, true},
        {"fill", [](QJsonObject &o) { o.insert(QStringLiteral("shapeVariant"), QStringLiteral("fill")); }, true},
        {"Fill", [](QJsonObject &o) { o.insert(QStringLiteral("shapeVariant"), QStringLiteral("Fill")); }, false},
        {"mosaic mode", [](QJsonObject &o) { o.insert(QStringLiteral("mosaicMode"), QStringLiteral("smear")); }, false},
        {"fractional colour", [](QJsonObject &o) { o.insert(QStringLiteral("colorIndex"), 2.5); }, false},
        {"integer thickness", [](QJsonObject &o) { o.insert(QStringLiteral("thickness"), 3); }, true},
        {"null", [](QJsonObject &o) { o.insert(QStringLiteral("fontSize"), QJsonValue::Null); }, false},
        {"bool as number", [](QJsonObject &o) { o.insert(QStringLiteral("textBackground"), 1); }, false},
        {"number as string", [](QJsonObject &o) { o.insert(QStringLiteral("brushSize"), QStringLiteral("24")); }, false},
    };
    for (const auto &c : cases) {
        QJsonObject o = defaultObject();
        c.edit(o);
        EXPECT_EQ(AnnotationStyle::fromJson(o).hasValue(), c.ok) << c.name;
    }
    for (const QString &key : defaultObject().keys()) {
        QJsonObject o = defaultObject();
        o.remove(key);
        const auto r = AnnotationStyle::fromJson(o);
        ASSERT_FALSE(r.hasValue()) << key.toStdString();
        EXPECT_EQ(r.error().path, key);
    }
    EXPECT_FALSE(AnnotationStyle::fromJson(QJsonArray()).hasValue());
}

TEST(AnnotationStyle, ColourIndexOutsideThePaletteIsClamped)
{
    for (auto [stored, expected] : {std::pair{7.0, 4}, std::pair{-3.0, 0}, std::pair{4.0, 4}, std::pair{1e12, 4}}) {
        QJsonObject o = defaultObject();
        o.insert(QStringLiteral("colorIndex"), stored);
        const auto r = AnnotationStyle::fromJson(o);
        ASSERT_TRUE(r.hasValue()) << stored;
        EXPECT_EQ(r.value().colorIndex, expected) << stored;
    }
    AnnotationStyle s;
    s.colorIndex = 99; // set in memory by mistake: readers still stay inside the palette
    EXPECT_EQ(s.paletteIndex(), 4);
}

TEST(AnnotationStyle, EqualityComparesEveryField)
{
    AnnotationStyle a, b;
    EXPECT_EQ(a, b);
    b.textBackground = true;
    EXPECT_NE(a, b);
    AnnotationStyle n;
    n.thickness = std::nan("");
    EXPECT_NE(n, n);
    EXPECT_EQ(allShapeVariants(), (QList<ShapeVariant>{ShapeVariant::stroke, ShapeVariant::fill, ShapeVariant::dashed}));
    EXPECT_EQ(arrowHeadStyleFromRaw(QStringLiteral("line")), ArrowHeadStyle::line);
}
