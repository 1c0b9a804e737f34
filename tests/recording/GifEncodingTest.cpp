// The GIF's own encoding: frames written as changed rectangles with
// transparency must decode to the very pictures they were made from, and the
// palette must keep what the histogram says.
#include "RecordingTestSupport.h"
#include "recording/GifEncoder.h"
#include "recording/GifPalette.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

using namespace recordingtest;

namespace {

using Frame = std::vector<uint8_t>;

std::vector<QRgb> spreadPalette(int n)
{
    std::vector<QRgb> palette;
    for (int i = 0; i < n; ++i)
        palette.push_back(qRgb((i * 37) % 256, (i * 91) % 256, (i * 53 + 7) % 256));
    return palette;
}

QByteArray encode(const std::vector<Frame> &frames, QSize size, const std::vector<QRgb> &palette)
{
    std::vector<uint8_t> bytes = gif::fileHead(size, palette);
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t> block = gif::frameBlock(frames[i].data(), i > 0 ? frames[i - 1].data() : nullptr,
                                                           size, int(palette.size()), 7);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    bytes.push_back(gif::trailer);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

} // namespace

TEST(GifEncoding, ChangedRectanglesDecodeToTheFullFrames)
{
    struct Case { const char *name; int colours; QSize size; };
    const std::vector<Case> cases = {
        {"one colour", 1, QSize(5, 3)},
        {"two colours", 2, QSize(17, 9)},
        {"full palette, noise past the 4096-code table", 255, QSize(200, 150)},
        {"one pixel", 4, QSize(1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.size.width(), h = c.size.height();
        const std::vector<QRgb> palette = spreadPalette(c.colours);
        auto *random = QRandomGenerator::global();
        std::vector<Frame> frames;
        Frame noise(size_t(w * h));
        for (uint8_t &v : noise)
            v = uint8_t(random->bounded(c.colours));
        frames.push_back(noise);
        frames.push_back(noise); // nothing changed
        Frame corner = noise;    // only the last pixel
        corner.back() = uint8_t((corner.back() + 1) % c.colours);
        frames.push_back(corner);
        Frame block = corner; // a block with unchanged pixels inside it
        for (int y = h / 4; y < h * 3 / 4 + 1 && y < h; ++y)
            for (int x = w / 4; x < w * 3 / 4 + 1 && x < w; x += 2)
                block[size_t(y * w + x)] = uint8_t((block[size_t(y * w + x)] + 1) % c.colours);
        frames.push_back(block);
        Frame runs(size_t(w * h)); // long runs of one colour
        for (int i = 0; i < w * h; ++i)
            runs[size_t(i)] = uint8_t((i / 97) % c.colours);
        frames.push_back(runs);

        const QByteArray bytes = encode(frames, c.size, palette);
        const GifFacts facts = readGif(bytes);
        ASSERT_TRUE(facts.valid);
        EXPECT_EQ(facts.loopCount, 0);
        EXPECT_EQ(facts.images, int(frames.size()));
        EXPECT_EQ(facts.delays, std::vector<int>(frames.size(), 7));

        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "gif");
        for (size_t i = 0; i < frames.size(); ++i) {
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << "frame " << i << ": " << reader.errorString().toStdString();
            ASSERT_EQ(image.size(), c.size);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += (image.pixel(x, y) | 0xff000000) != palette[frames[i][size_t(y * w + x)]] ? 1 : 0;
            EXPECT_EQ(wrong, 0) << "frame " << i;
        }
    }
}

TEST(GifEncoding, PaletteKeepsWhatTheFramesHold)
{
    auto image = [](QSize size, auto colourAt) {
        QImage im(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                im.setPixel(x, y, colourAt(x, y));
        return im;
    };
    auto paletteOf = [](const std::vector<QImage> &frames, int maxColours) {
        GifPaletteBuilder builder;
        EXPECT_TRUE(builder.isValid());
        for (size_t i = 0; i < frames.size(); ++i)
            builder.add(frames[i].constBits(), int(frames[i].bytesPerLine()), i > 0 ? frames[i - 1].constBits() : nullptr,
                        frames[i].size());
        std::vector<QRgb> palette = builder.palette(maxColours);
        std::sort(palette.begin(), palette.end());
        return palette;
    };
    const QSize size(16, 16);
    const QImage black = image(size, [](int, int) { return qRgb(0, 0, 0); });
    const QImage white = image(size, [](int, int) { return qRgb(255, 255, 255); });

    // Nothing added: one colour all the same.
    EXPECT_EQ(paletteOf({}, 255).size(), 1u);
    // Exact colours survive, not their cube cell's centre.
    const QImage two = image(size, [](int x, int) { return x < 8 ? qRgb(1, 2, 3) : qRgb(254, 129, 66); });
    EXPECT_EQ(paletteOf({two}, 255), (std::vector<QRgb>{qRgb(1, 2, 3), qRgb(254, 129, 66)}));
    // More colours than room: exactly the room, all distinct.
    const QImage many = image(QSize(32, 32), [](int x, int y) { return qRgb(x * 8, y * 8, (x + y) * 4); });
    std::vector<QRgb> full = paletteOf({many}, 255);
    EXPECT_EQ(full.size(), 255u);
    EXPECT_EQ(std::unique(full.begin(), full.end()), full.end());
    // Past 131072 colours the histogram is coarser, but the palette is
    // still full and its mean still exact.
    const QImage huge = image(QSize(512, 512), [](int x, int y) {
        return qRgb(x & 255, y & 255, ((x >> 8) + 2 * (y >> 8)) * 60);
    });
    full = paletteOf({huge}, 255);
    EXPECT_EQ(full.size(), 255u);
    EXPECT_EQ(std::unique(full.begin(), full.end()), full.end());
    EXPECT_EQ(paletteOf({huge}, 1), (std::vector<QRgb>{qRgb(128, 128, 90)}));
    EXPECT_EQ(paletteOf({many}, 1), (std::vector<QRgb>{qRgb(124, 124, 124)}));
    // After the first frame only changed pixels count: black, then white
    // twice weighs half and half (a still frame adds nothing).
    EXPECT_EQ(paletteOf({black, white, white}, 1), (std::vector<QRgb>{qRgb(128, 128, 128)}));

    // Mapping: palette colours are their own nearest; others the closest.
    GifColorMap map({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 0, 0)});
    EXPECT_EQ(map.nearest(0, 0, 0), 0);
    EXPECT_EQ(map.nearest(255, 255, 255), 1);
    EXPECT_EQ(map.nearest(200, 0, 0), 2);
    EXPECT_EQ(map.nearest(150, 10, 10), 2);
    EXPECT_EQ(map.nearest(90, 90, 90), 0);
    EXPECT_EQ(map.nearest(150, 10, 10), 2); // cached answer
    const QImage row = image(QSize(3, 1), [](int x, int) { return x == 0 ? qRgb(250, 250, 250) : qRgb(190, 5, 5); });
    uint8_t indices[3] = {9, 9, 9};
    map.quantise(row.constBits(), int(row.bytesPerLine()), 3, 0, 1, indices);
    EXPECT_EQ(std::vector<int>(indices, indices + 3), (std::vector<int>{1, 2, 2}));

    // The light dither mixes near-identical entries (half of an 8×8 block
    // each), never distant ones.
    const QImage grey = image(QSize(8, 8), [](int, int) { return qRgb(100, 100, 100); });
    auto counts = [&](std::vector<QRgb> palette) {
        GifColorMap near(std::move(palette));
        uint8_t out[64];
        near.quantise(grey.constBits(), int(grey.bytesPerLine()), 8, 0, 8, out);
        return std::make_pair(std::count(out, out + 64, 0), std::count(out, out + 64, 1));
    };
    EXPECT_EQ(counts({qRgb(101, 101, 101), qRgb(99, 99, 99)}), std::make_pair(32l, 32l));
    EXPECT_EQ(counts({qRgb(110, 110, 110), qRgb(90, 90, 90)}), std::make_pair(64l, 0l));
}
