// The pieces the self-tests and the snapshot renderer are built from: test
// images, the footprint parser, snapshot file names, the editor scenes.
#include <gtest/gtest.h>

#include "capture/EditorCanvas.h"
#include "devtools/EditorSnapshotScenes.h"
#include "devtools/Footprint.h"
#include "devtools/SnapshotFileName.h"
#include "devtools/SnapshotRenderer.h"
#include "devtools/TestImages.h"
#include "editor/SelectionModel.h"

#include <QColor>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

TEST(TestImages, RedBlueTurnsClockwiseWithRedOnTop)
{
    const QImage image = makeRedBlueTestImage();
    ASSERT_EQ(image.size(), QSize(2, 1));
    // Bytes of a pixel: blue, green, red, alpha.
    const uchar *px = image.constScanLine(0);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[4], 255);
    const std::optional<QImage> turned = rotateImageClockwise(image);
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->size(), QSize(1, 2));
    EXPECT_EQ(turned->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned->pixel(0, 1), qRgb(0, 0, 255));
    // Four quarter turns give the picture back.
    QImage round = image;
    for (int i = 0; i < 4; ++i)
        round = *rotateImageClockwise(round);
    EXPECT_EQ(round.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
}

TEST(TestImages, StripedBlockSitsInTheMiddleAndClipsOnTinySources)
{
    QImage source(800, 500, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(10, 20, 30));
    const QImage striped = makeStripedBlockImage(source);
    ASSERT_EQ(striped.size(), source.size());
    // Corner x = 200; lower edge 150 above the bottom, so rows 150 … 349 from the top.
    EXPECT_EQ(striped.pixel(200, 150), qRgb(255, 255, 255));
    EXPECT_EQ(striped.pixel(201, 349), qRgb(0, 0, 0));
    EXPECT_EQ(striped.pixel(199, 250), qRgb(10, 20, 30));
    EXPECT_EQ(striped.pixel(300, 149), qRgb(10, 20, 30));
    EXPECT_EQ(striped.pixel(300, 350), qRgb(10, 20, 30));
    EXPECT_EQ(striped.pixel(600, 250), qRgb(10, 20, 30));

    for (QSize tiny : {QSize(1, 1), QSize(7, 3), QSize(399, 199)}) {
        QImage small(tiny, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::red);
        EXPECT_EQ(makeStripedBlockImage(small).size(), tiny);
    }
    EXPECT_TRUE(makeStripedBlockImage(QImage()).isNull());
}

TEST(TestImages, PickColorImageHalves)
{
    for (QSize size : {QSize(1920, 1080), QSize(4, 5), QSize(3, 1)}) {
        const QImage image = makePickColorTestImage(size.width(), size.height());
        ASSERT_EQ(image.size(), size);
        const int lowerRows = size.height() / 2;
        EXPECT_EQ(image.pixel(0, 0), qRgb(0x33, 0x66, 0xCC));
        if (lowerRows > 0) {
            EXPECT_EQ(image.pixel(0, size.height() - 1), qRgb(204, 102, 51));
        }
        EXPECT_EQ(image.pixel(0, size.height() - lowerRows - 1), qRgb(0x33, 0x66, 0xCC));
    }
}

TEST(Footprint, ParsesSmapsRollupAndStatus)
{
    const QByteArray rollup = "55d0-7ffd ---p 00000000 00:00 0   [rollup]\n"
                              "Rss:              120000 kB\n"
                              "Private_Dirty:     80000 kB\n"
                              "Swap:               1024 kB\n"
                              "SwapPss:             999 kB\n";
    EXPECT_EQ(footprint::fromSmapsRollup(rollup), 81024);
    EXPECT_EQ(footprint::fromSmapsRollup("Rss: 5 kB\n"), std::nullopt);
    EXPECT_EQ(footprint::fromSmapsRollup(""), std::nullopt);
    EXPECT_EQ(footprint::fromStatus("Name:\tquorvel\nVmRSS:\t  51200 kB\n"), 51200);
    EXPECT_EQ(footprint::fromStatus("Name:\tquorvel\n"), std::nullopt);
    EXPECT_GT(currentFootprintMB(), 0.0);
}

TEST(SnapshotFileNames, SanitisedBoundedAndUnique)
{
    SnapshotFileNames names;
    EXPECT_EQ(names.take(QStringLiteral("settings-shell")), QStringLiteral("settings-shell"));
    EXPECT_EQ(names.take(QStringLiteral("settings-shell")), QStringLiteral("settings-shell-2"));
    EXPECT_EQ(names.take(QStringLiteral("settings-shell")), QStringLiteral("settings-shell-3"));
    EXPECT_EQ(names.take(QStringLiteral("template-render-../../etc/x")), QStringLiteral("template-render-.._.._etc_x"));
    EXPECT_EQ(names.take(QStringLiteral("a\\b\nc\tд")), QStringLiteral("a_b_c_д"));
    EXPECT_EQ(names.take(QString(QChar(0)) + QStringLiteral("z")), QStringLiteral("_z"));
    EXPECT_EQ(names.take(QString()), QStringLiteral("_"));
    EXPECT_EQ(names.take(QStringLiteral("watermark-render-角标")), QStringLiteral("watermark-render-角标"));

    // Long names stay within 200 bytes with ".png", never cutting a character;
    // a repeat keeps its suffix within the bound too.
    const QString longName = QString(150, QChar(u'水'));
    const QString first = names.take(longName);
    EXPECT_LE(first.toUtf8().size() + 4, 200);
    EXPECT_EQ(first, QString(65, QChar(u'水')));
    const QString second = names.take(longName);
    EXPECT_LE(second.toUtf8().size() + 4, 200);
    EXPECT_TRUE(second.endsWith(QLatin1String("-2")));
    EXPECT_NE(first, second);
}

TEST(SnapshotScenes, LanguageTestAndSampleTexts)
{
    EXPECT_TRUE(snapshotsInEnglish({QStringLiteral("en-US")}));
    EXPECT_TRUE(snapshotsInEnglish({QStringLiteral("en"), QStringLiteral("zh-Hans-CN")}));
    EXPECT_FALSE(snapshotsInEnglish({QStringLiteral("zh-Hans-CN"), QStringLiteral("en-US")}));
    EXPECT_FALSE(snapshotsInEnglish({QStringLiteral("EN-us")}));
    EXPECT_FALSE(snapshotsInEnglish({}));

    const auto english = scenes::editing(true);
    ASSERT_EQ(english->annotations().size(), 4);
    EXPECT_EQ(english->annotations().at(2).text, QStringLiteral("Change this to 2"));
    EXPECT_EQ(english->annotations().at(3).label, QStringLiteral("Anchor here"));
    EXPECT_EQ(english->selectedAnnotationID(), english->annotations().at(0).id);
    const auto chinese = scenes::editing(false);
    EXPECT_EQ(chinese->annotations().at(2).text, QStringLiteral("这里改成 2"));
    EXPECT_EQ(chinese->annotations().at(3).label, QStringLiteral("定位到这里"));
}

TEST(SnapshotScenes, ArrowRowsAndPenExport)
{
    const auto arrows = scenes::arrows();
    ASSERT_EQ(arrows->annotations().size(), 7);
    EXPECT_EQ(arrows->annotations().at(5).style.colorIndex, 0);
    EXPECT_EQ(arrows->annotations().at(6).style.colorIndex, 1);
    EXPECT_EQ(arrows->annotations().at(5).style.thickness, 5.0);
    EXPECT_EQ(arrows->annotations().at(6).style.arrowVariant, ArrowVariant::curved);

    const auto pen = scenes::pen();
    const Annotation &stroke = pen->annotations().at(0);
    ASSERT_EQ(stroke.points.size(), 31);
    EXPECT_NEAR(stroke.end.y(), 303.7486, 1e-3);
    const std::optional<QImage> exported = composeSnapshotExport(*pen);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->size(), QSize(1120, 640));

    // Without annotations the export is the crop itself.
    SelectionModel plain;
    plain.setSelectionRect(QRectF(10.25, 10, 100, 50.5));
    const std::optional<QImage> crop = composeSnapshotExport(plain);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->size(), QSize(201, 101));  // (20.5, 20, 200, 101) widened to whole pixels
}

// Widgets come out at twice their size; a framed settings page is 750 pt wide
// and at least 640 pt high; a repeated name does not overwrite the first file.
TEST(SnapshotSink, RendersAtRatioTwoUnderSanitisedNames)
{
    QTemporaryDir dir;
    SnapshotSink sink(dir.path());
    auto *label = new QLabel(QStringLiteral("通用"));
    label->setFixedSize(120, 40);
    sink.render(label, std::nullopt, QStringLiteral("label"));
    sink.render(framedSettingsPage(new QLabel(QStringLiteral("page"))), std::nullopt, QStringLiteral("settings-x"));
    sink.render(new QLabel(QStringLiteral("again")), QSize(10, 10), QStringLiteral("label"));
    sink.write(makeRedBlueTestImage(), QStringLiteral("a/b"));

    EXPECT_EQ(QImage(dir.filePath("label.png")).size(), QSize(240, 80));
    const QImage page(dir.filePath("settings-x.png"));
    EXPECT_EQ(page.width(), 1500);
    EXPECT_GE(page.height(), 1280);
    EXPECT_EQ(QImage(dir.filePath("label-2.png")).size(), QSize(20, 20));
    EXPECT_EQ(QImage(dir.filePath("a_b.png")).size(), QSize(2, 1));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
}
