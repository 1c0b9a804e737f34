// Pin arithmetic and decisions without windows: geometry, wheel, keys,
// save-as names, clipboard decoding, and the colour formatter.
#include "core/ToastPresenter.h"
#include "editor/ColorSampling.h"
#include "capture/ClipboardImage.h"
#include "tools/ColorPicker.h"
#include "tools/PinContentView.h"
#include "tools/PinGeometry.h"
#include "tools/PinKeys.h"
#include "tools/PinSaving.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <array>

namespace {

using namespace PinGeometry;

TEST(PinGeometry, FramelessPinIsThePixelSizeAtTheDisplayScaleCentred)
{
    const QRectF display(0, 0, 1440, 900);
    EXPECT_EQ(centredFrame(QSizeF(2000, 1000), 2, display), QRectF(220, 200, 1000, 500));
    EXPECT_EQ(centredFrame(QSizeF(2000, 1000), 1, display), QRectF(-280, -50, 2000, 1000));
    // Centred on the display it is on, not the primary one.
    EXPECT_EQ(centredFrame(QSizeF(400, 300), 1, QRectF(1920, 0, 1280, 1024)), QRectF(2360, 362, 400, 300));
}

TEST(PinGeometry, WheelSteps)
{
    EXPECT_EQ(wheelDelta(QPoint(0, 12), QPoint(0, 120)), 12);     // pixels first
    EXPECT_EQ(wheelDelta(QPoint(), QPoint(0, 120)), 20);          // a notch is 20
    EXPECT_EQ(wheelDelta(QPoint(), QPoint(0, -240)), -40);
    EXPECT_EQ(wheelDelta(QPoint(), QPoint(-120, 0)), -20);        // Alt: Qt reports it on x
    EXPECT_EQ(wheelDelta(QPoint(-7, 0), QPoint()), -7);
    EXPECT_FALSE(isSignificant(0.1));
    EXPECT_FALSE(isSignificant(-0.1));
    EXPECT_TRUE(isSignificant(0.11));
}

TEST(PinGeometry, ZoomAndOpacityStepsAndBounds)
{
    EXPECT_DOUBLE_EQ(zoomedBy(1.0, 20, minZoom, maxZoom), 1.1);
    EXPECT_DOUBLE_EQ(zoomedBy(1.0, -20, minZoom, maxZoom), 0.9);
    double zoom = 1;
    for (int i = 0; i < 100; ++i)
        zoom = zoomedBy(zoom, 20, minZoom, maxZoom);
    EXPECT_EQ(zoom, 5.0);
    for (int i = 0; i < 100; ++i)
        zoom = zoomedBy(zoom, -20, minZoom, maxZoom);
    EXPECT_EQ(zoom, 0.2);
    EXPECT_NEAR(opacityBy(1.0, -40), 0.9, 1e-12);
    EXPECT_NEAR(opacityBy(0.5, -20), 0.45, 1e-12); // a notch fades 5 %
    EXPECT_EQ(opacityBy(0.12, -40), 0.1);
    EXPECT_EQ(opacityBy(0.95, 40), 1.0);
}

TEST(PinGeometry, ZoomKeepsTheCentre)
{
    const QRectF frame(100, 50, 400, 300);
    const QRectF zoomed = frameForZoom(frame, QSizeF(400, 300), 1.5);
    EXPECT_EQ(zoomed.size(), QSizeF(600, 450));
    EXPECT_EQ(zoomed.center(), frame.center());
}

TEST(PinGeometry, FramesStopAtTheX11Limit)
{
    // Within the limit: the usual range.
    EXPECT_EQ(initialZoom(QSizeF(2000, 1000), 1), 1.0);
    EXPECT_EQ(upperZoom(QSizeF(2000, 1000), 1), 5.0);
    EXPECT_EQ(lowerZoom(QSizeF(2000, 1000), 1), 0.2);
    // 10000 points: zooming in stops at 32767 px.
    EXPECT_DOUBLE_EQ(upperZoom(QSizeF(10000, 500), 1), 3.2767);
    EXPECT_DOUBLE_EQ(upperZoom(QSizeF(10000, 500), 2), 1.63835);
    // Larger than a window can be: starts at the zoom that fits, aspect kept.
    const QSizeF big(40000, 1000);
    const double z = initialZoom(big, 1);
    EXPECT_LT(z, 1.0);
    EXPECT_LE((big * z).width(), maxSideDevicePx + 1e-6);
    EXPECT_DOUBLE_EQ((big * z).height() / (big * z).width(), 1000.0 / 40000.0);
    EXPECT_EQ(upperZoom(big, 1), z);
    // Too large even for the smallest zoom: the lower bound gives way.
    EXPECT_LE(lowerZoom(QSizeF(400000, 10), 1), upperZoom(QSizeF(400000, 10), 1));
}

TEST(PinKeys, Table)
{
    using K = PinKeyAction;
    const auto C = std::optional<quint32>(0x63), five = std::optional<quint32>(0x35), none = std::optional<quint32>();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<quint32> sym;
        PinKeyAction expected;
    } cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 0xff1b, {K::close}},
        {Qt::Key_Escape, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 0xff1b, {K::close}},
        {Qt::Key_C, Qt::ControlModifier, C, {K::copy}},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, C, {K::copy}},
        {Qt::Key_C, Qt::ControlModifier, none, {K::copy}},
        {Qt::Key_C, Qt::NoModifier, C, {K::pass}},
        {Qt::Key_5, Qt::NoModifier, five, {K::opacity, 0.5}},
        {Qt::Key_5, Qt::ControlModifier, five, {K::opacity, 0.5}},
        {Qt::Key_Percent, Qt::ShiftModifier, five, {K::opacity, 0.5}}, // Shift+5: the unshifted symbol
        {Qt::Key_0, Qt::NoModifier, 0x30, {K::opacity, 1.0}},
        {Qt::Key_1, Qt::NoModifier, 0x31, {K::opacity, 0.1}},
        {Qt::Key_9, Qt::NoModifier, 0x39, {K::opacity, 0.9}},
        {Qt::Key_9, Qt::KeypadModifier, 0xff9a, {K::opacity, 0.9}}, // keypad with Num Lock
        {Qt::Key_7, Qt::NoModifier, none, {K::opacity, 0.7}},
        {Qt::Key_A, Qt::NoModifier, 0x61, {K::pass}},
        {Qt::Key_V, Qt::ControlModifier, 0x76, {K::pass}},
        {Qt::Key_Return, Qt::NoModifier, 0xff0d, {K::pass}},
    };
    for (const Case &c : cases) {
        const PinKeyAction got = pinKeyAction(c.key, c.mods, c.sym);
        EXPECT_EQ(got.kind, c.expected.kind) << c.key;
        EXPECT_DOUBLE_EQ(got.value, c.expected.value) << c.key;
    }
}

TEST(PinSaving, TheTypedExtensionDecides)
{
    using T = PinSaving::Target;
    struct Case {
        QString chosen;
        ImageFormat settings;
        T expected;
    } cases[] = {
        {"/t/a.png", ImageFormat::jpeg, {"/t/a.png", ImageFormat::png}},
        {"/t/a.JPG", ImageFormat::png, {"/t/a.JPG", ImageFormat::jpeg}},
        {"/t/a.jpeg", ImageFormat::png, {"/t/a.jpeg", ImageFormat::jpeg}},
        {"/t/a.Tif", ImageFormat::png, {"/t/a.Tif", ImageFormat::tiff}},
        {"/t/a.tiff", ImageFormat::jpeg, {"/t/a.tiff", ImageFormat::tiff}},
        {"/t/a", ImageFormat::jpeg, {"/t/a.jpg", ImageFormat::jpeg}},
        {"/t/a.bmp", ImageFormat::png, {"/t/a.bmp.png", ImageFormat::png}},
        {"/t.d/name", ImageFormat::tiff, {"/t.d/name.tiff", ImageFormat::tiff}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PinSaving::target(c.chosen, c.settings), c.expected) << c.chosen.toStdString();
}

// --- Clipboard ------------------------------------------------------------------

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return data;
}

QImage filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

quint32 crc32(const char *data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header claims 60000 × 60000 pixels (14 GB decoded).
QByteArray absurdPng()
{
    QByteArray png = encoded(filled(4, 4, Qt::red), "png");
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, 60000);
    put(20, 60000);
    put(29, crc32(png.constData() + 12, 17)); // IHDR type + data
    return png;
}

TEST(ClipboardImage, Cases)
{
    const QByteArray png = encoded(filled(7, 5, Qt::red), "png");
    const QByteArray tiff = encoded(filled(3, 2, Qt::blue), "tiff");
    {
        QMimeData both;
        both.setData("image/png", png);
        both.setData("image/tiff", tiff);
        const auto image = ClipboardImage::decode(&both);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(7, 5));
    }
    {
        QMimeData tiffOnly;
        tiffOnly.setData("image/tiff", tiff);
        const auto image = ClipboardImage::decode(&tiffOnly);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(3, 2));
    }
    {
        QMimeData broken; // a broken PNG is not retried as TIFF
        broken.setData("image/png", png.left(30));
        broken.setData("image/tiff", tiff);
        EXPECT_FALSE(ClipboardImage::decode(&broken));
    }
    {
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        EXPECT_FALSE(ClipboardImage::decode(&text));
    }
    {
        QMimeData qtImage; // Qt's own image object is not a way in
        qtImage.setImageData(filled(2, 2, Qt::green));
        qtImage.removeFormat("image/png");
        EXPECT_FALSE(ClipboardImage::decode(&qtImage));
    }
    {
        QMimeData absurd;
        absurd.setData("image/png", absurdPng());
        EXPECT_FALSE(ClipboardImage::decode(&absurd));
    }
    EXPECT_FALSE(ClipboardImage::decode(nullptr));
}

// --- Colour ------------------------------------------------------------------------

TEST(ColorPicker, FormatsThroughTheOverlaysSampling)
{
    EXPECT_EQ(ColorSampling::rgb8(0.5, 0.5, 0.5), qRgb(128, 128, 128)); // halves away from zero
    EXPECT_EQ(ColorSampling::rgb8(1.2, -0.1, std::nan("")), qRgb(255, 0, 0));  // clamped

    QObject watch;
    QStringList toasts;
    QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown, &watch,
                     [&](const QString &text, const QString &icon) { toasts << text + QLatin1Char('|') + icon; });
    copySampledColor(QColor(Qt::white));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#FFFFFF"));
    copySampledColor(QColor(Qt::black));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#000000"));
    copySampledColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#808080"));
    // Beyond the sRGB gamut (extended components): clamped, never wrapped.
    copySampledColor(QColor::fromRgbF(1.3f, -0.2f, 0.5f));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#FF0080"));
    ASSERT_GE(toasts.size(), 1);
    EXPECT_EQ(toasts.first(), QStringLiteral("#FFFFFF 已复制 · RGB 255, 255, 255|checkmark.circle"));
    // Cancelled: nothing changes.
    copySampledColor(std::nullopt);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#FF0080"));
    EXPECT_EQ(toasts.size(), 4);
}

TEST(PinContent, OpacityTextRoundsAndMenuTexts)
{
    EXPECT_EQ(PinContentView::opacityText(0.29), QStringLiteral("29%"));
    EXPECT_EQ(PinContentView::opacityText(0.1), QStringLiteral("10%"));
    EXPECT_EQ(PinContentView::opacityText(0.5), QStringLiteral("50%"));
    EXPECT_EQ(PinContentView::opacityText(1.0), QStringLiteral("100%"));
    EXPECT_EQ(PinContentView::contextMenuTexts(false),
              QStringList({"复制", "另存为…", "点击穿透（Alt 悬停恢复操作）", "关闭贴图"}));
    EXPECT_EQ(PinContentView::contextMenuTexts(true), QStringList({"复制", "另存为…", "关闭点击穿透", "关闭贴图"}));
}

} // namespace
