// The recorder's frame path without an X server: the banded BGRA to YUV
// conversion against one pass over the whole frame, the idle check, and the
// byte budget of the encoder's queue.
#include "recording/BgraToYuv.h"
#include "recording/FrameQueueBudget.h"
#include "recording/VideoFrameConverter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <string>
#include <vector>

namespace {

std::vector<uchar> randomPixels(int stride, int height, quint32 seed)
{
    std::vector<uchar> bytes(size_t(stride) * size_t(height));
    QRandomGenerator random(seed);
    for (uchar &b : bytes)
        b = uchar(random.bounded(256));
    return bytes;
}

} // namespace

TEST(VideoFrameConverter, BandsGiveTheWholeFramesPlanes)
{
    struct Case {
        int width, height, threads;
    };
    // Heights that the bands do not divide evenly, a band count above the
    // row pairs, and a stride wider than the row.
    for (const Case c : {Case{64, 38, 4}, Case{2, 2, 3}, Case{320, 242, 7}, Case{130, 90, 1}, Case{1920, 1080, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.threads));
        const int stride = c.width * 4 + 16;
        const std::vector<uchar> bgra = randomPixels(stride, c.height, quint32(c.width * 31 + c.height));

        const int cw = (c.width + 1) / 2, ch = (c.height + 1) / 2;
        std::vector<uchar> y(size_t(c.width) * c.height), u(size_t(cw) * ch), v(size_t(cw) * ch);
        convertBgraToYuv420(bgra.data(), stride, c.width, c.height, YuvPlanes{y.data(), u.data(), v.data(), c.width, cw, cw},
                            0, c.height);

        VideoFrameConverter converter(QSize(c.width, c.height), QSize(c.width, c.height), c.threads);
        ASSERT_TRUE(converter.isValid());
        ffmpeg::FramePtr frame = converter.convert(bgra.data(), stride);
        ASSERT_TRUE(frame);
        for (int row = 0; row < c.height; ++row)
            ASSERT_EQ(0, std::memcmp(frame->data[0] + size_t(row) * frame->linesize[0], y.data() + size_t(row) * c.width,
                                     size_t(c.width)))
                << "luma row " << row;
        for (int row = 0; row < ch; ++row) {
            ASSERT_EQ(0, std::memcmp(frame->data[1] + size_t(row) * frame->linesize[1], u.data() + size_t(row) * cw,
                                     size_t(cw)))
                << "U row " << row;
            ASSERT_EQ(0, std::memcmp(frame->data[2] + size_t(row) * frame->linesize[2], v.data() + size_t(row) * cw,
                                     size_t(cw)))
                << "V row " << row;
        }
    }
}

TEST(VideoFrameConverter, SamePixelsFindsAnyChangedByteAndIgnoresPadding)
{
    const int width = 257, height = 131, threads = 4;
    const size_t rowBytes = size_t(width) * 4, stride = rowBytes + 12;
    const std::vector<uchar> a = randomPixels(int(stride), height, 7);
    struct Case {
        const char *name;
        size_t offset; // byte changed in the copy
        bool same;
    };
    const std::vector<Case> cases = {
        {"a byte in a row the sampling skips", 1 * stride + 5, false},
        {"a byte in a sampled row", 7 * stride + 100, false},
        {"the last byte of the last row", (height - 1) * stride + rowBytes - 1, false},
        {"the first byte", 0, false},
        {"the padding after a row only", 3 * stride + rowBytes + 2, true},
    };
    EXPECT_TRUE(VideoFrameConverter::samePixels(a.data(), a.data(), rowBytes, stride, height, threads));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uchar> b = a;
        b[c.offset] ^= 0x01;
        EXPECT_EQ(c.same, VideoFrameConverter::samePixels(a.data(), b.data(), rowBytes, stride, height, threads));
        EXPECT_EQ(c.same, VideoFrameConverter::samePixels(a.data(), b.data(), rowBytes, stride, height, 1));
    }
    // A single row, shorter than the sampling step.
    std::vector<uchar> one = a;
    one[3] ^= 0x80;
    EXPECT_FALSE(VideoFrameConverter::samePixels(a.data(), one.data(), rowBytes, stride, 1, threads));
}

TEST(FrameQueueBudget, DropsTheNewestFrameThatDoesNotFit)
{
    constexpr size_t MB = 1 << 20;
    struct Step {
        bool admit; // else release
        size_t bytes;
        bool expected; // for admits
    };
    struct Case {
        const char *name;
        size_t maxFrames, maxBytes;
        std::vector<Step> steps;
        size_t framesAfter;
    };
    const std::vector<Case> cases = {
        {"small frames stop at the frame count", 3, 64 * MB,
         {{true, 3 * MB, true}, {true, 3 * MB, true}, {true, 3 * MB, true}, {true, 3 * MB, false}}, 3},
        {"4K frames stop at the byte budget", 8, 64 * MB,
         {{true, 12 * MB, true}, {true, 12 * MB, true}, {true, 12 * MB, true}, {true, 12 * MB, true},
          {true, 12 * MB, true}, {true, 12 * MB, false}},
         5},
        {"room comes back when a frame leaves", 8, 30 * MB,
         {{true, 12 * MB, true}, {true, 12 * MB, true}, {true, 12 * MB, false}, {false, 12 * MB, false},
          {true, 12 * MB, true}},
         2},
        {"a frame larger than the budget gets in alone", 8, 64 * MB,
         {{true, 130 * MB, true}, {true, 1 * MB, false}, {false, 130 * MB, false}, {true, 130 * MB, true}}, 1},
        {"a smaller frame still fits beside a large one", 8, 64 * MB,
         {{true, 50 * MB, true}, {true, 20 * MB, false}, {true, 14 * MB, true}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameQueueBudget budget(c.maxFrames, c.maxBytes);
        int i = 0;
        for (const Step &step : c.steps) {
            if (step.admit)
                EXPECT_EQ(step.expected, budget.admit(step.bytes)) << "step " << i;
            else
                budget.release(step.bytes);
            ++i;
        }
        EXPECT_EQ(c.framesAfter, budget.frames());
    }
}
