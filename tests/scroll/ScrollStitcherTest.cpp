// The stitcher on synthetic frames: every decision it can take, with the
// reason it gives, and the composed image row for row.
#include "ScrollFrames.h"
#include "scroll/ScrollStitcher.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using scrolltest::frameAt;
using scrolltest::makePage;
using scrolltest::sameRows;
using R = ScrollStitcher::IngestResult;

inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// Frames 1000 rows high over a 60-row footer: the body ends above row 940.
constexpr int W = 400;
constexpr int FH = 1000;
constexpr int FOOT = 60;

QImage brighten(QImage frame, int from, int to, int by)
{
    for (int y = from; y < to; ++y) {
        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int g = std::min(255, qGreen(row[x]) + by);
            row[x] = qRgb(g, g, g);
        }
    }
    return frame;
}

struct Case {
    const char *name;
    // Frames after the first; the reason and result of the last one are checked.
    std::function<std::vector<QImage>(const QImage &page)> frames;
    QString reason;
    R result;
};

} // namespace

TEST(ScrollStitcher, EveryDecisionGivesItsReason)
{
    const QImage page = makePage(W, 6000);
    const QImage first = frameAt(page, 0, FH, FOOT);
    // A page made of a 12-row pattern repeated: every place 12 rows apart is as good.
    QImage periodic(128, 3000, QImage::Format_RGB32);
    const QImage pattern = makePage(128, 12, 7);
    for (int y = 0; y < periodic.height(); ++y)
        std::memcpy(periodic.scanLine(y), pattern.constScanLine(y % 12), 128 * 4);
    QImage noisy = periodic;
    std::uint32_t state = 99;
    for (int y = 0; y < noisy.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(noisy.scanLine(y));
        for (int x = 0; x < 128; ++x) {
            state = state * 1664525u + 1013904223u;
            const int g = std::clamp(qGreen(row[x]) + int((state >> 28) & 7) - 3, 0, 255);
            row[x] = qRgb(g, g, g);
        }
    }

    const std::vector<Case> cases = {
        {"identical frame", [&](const QImage &) { return std::vector<QImage>{first}; }, "still", R::skipped},
        {"caret-sized change",
         [&](const QImage &) { return std::vector<QImage>{brighten(first, 200, 230, 40)}; }, "micro-change rows=30",
         R::skipped},
        {"first scroll re-cuts at the body end",
         [&](const QImage &p) { return std::vector<QImage>{frameAt(p, 120, FH, FOOT)}; },
         "stitched d=120 rows=120 body=936", R::stitched},
        {"one row", [&](const QImage &p) { return std::vector<QImage>{frameAt(p, 1, FH, FOOT)}; },
         "accumulating d=1", R::skipped},
        {"two rows", [&](const QImage &p) { return std::vector<QImage>{frameAt(p, 2, FH, FOOT)}; },
         "accumulating d=2", R::skipped},
        {"slow rows add up against the same anchor",
         [&](const QImage &p) {
             return std::vector<QImage>{frameAt(p, 1, FH, FOOT), frameAt(p, 2, FH, FOOT), frameAt(p, 3, FH, FOOT)};
         },
         "stitched d=3 rows=3 body=936", R::stitched},
        {"backwards",
         [&](const QImage &p) { return std::vector<QImage>{frameAt(p, 300, FH, FOOT), frameAt(p, 260, FH, FOOT)}; },
         "backscroll d=-40", R::skipped},
        {"in place", [&](const QImage &) { return std::vector<QImage>{brighten(brighten(first, 100, 111, 30), 500, 511, 30)}; },
         "in-place-change", R::skipped},
        {"other size", [&](const QImage &p) { return std::vector<QImage>{frameAt(p, 0, FH - 1, FOOT)}; },
         "frame-invalid", R::failed},
        {"only the top scrolls, below the old body end",
         [&](const QImage &p) {
             const QImage a = frameAt(p, 200, FH, FOOT);
             QImage b = a;
             // Rows 0..499 move by 10; the rest stays.
             for (int y = 0; y < 500; ++y)
                 std::memcpy(b.scanLine(y), p.constScanLine(210 + y), W * 4);
             return std::vector<QImage>{a, b};
         },
         "no-new-rows d=10 bodyEnd 936->496", R::skipped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = ScrollStitcher::create(first);
        ASSERT_TRUE(s);
        R result = R::skipped;
        for (const QImage &f : c.frames(page))
            result = s->ingest(f);
        EXPECT_EQ(s->debugLastReason(), c.reason);
        EXPECT_EQ(result, c.result);
    }

    // An anchor without texture gives no reference band to look for.
    {
        QImage flat(W, FH, QImage::Format_RGB32);
        flat.fill(qRgb(90, 90, 90));
        auto s = ScrollStitcher::create(flat);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->ingest(first), R::failed);
        EXPECT_EQ(s->debugLastReason(), QStringLiteral("no-textured-anchor"));
        EXPECT_EQ(s->failureStreak(), 1);
    }
    // A periodic page matched only roughly: a place 12 rows away is nearly as
    // good, so the band refuses to guess.
    {
        auto s = ScrollStitcher::create(frameAt(periodic, 0, 600));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->ingest(frameAt(noisy, 30, 600)), R::failed);
        EXPECT_TRUE(s->debugLastReason().contains(QStringLiteral(":ambiguous best="))) << qPrintable(s->debugLastReason());
        EXPECT_EQ(s->failureStreak(), 1);
    }
    // The same page matched exactly is never ambiguous: the tie goes to the
    // place nearest the band's own row.
    {
        auto s = ScrollStitcher::create(frameAt(periodic, 0, 600));
        ASSERT_TRUE(s);
        s->ingest(frameAt(periodic, 30, 600));
        EXPECT_FALSE(s->debugLastReason().contains(QStringLiteral("ambiguous"))) << qPrintable(s->debugLastReason());
        EXPECT_EQ(s->failureStreak(), 0);
    }
}

TEST(ScrollStitcher, StitchesAndComposesRowForRow)
{
    const QImage page = makePage(W, 6000);
    auto s = ScrollStitcher::create(frameAt(page, 0, FH, FOOT));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->anchorBodyEnd(), 900);
    EXPECT_EQ(s->ingest(frameAt(page, 120, FH, FOOT)), R::stitched);
    EXPECT_EQ(s->totalHeight(), 936 + 120);
    EXPECT_EQ(s->ingest(frameAt(page, 240, FH, FOOT)), R::stitched);
    EXPECT_EQ(s->debugLastReason(), QStringLiteral("stitched d=120 rows=120 body=936"));
    EXPECT_EQ(s->totalHeight(), 936 + 240);
    const auto out = s->compose();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(out->size(), QSize(W, 936 + 240 + 64));
    EXPECT_TRUE(sameRows(*out, 0, 1176, page, 0));
    // The footer, held back once, comes last.
    EXPECT_TRUE(sameRows(*out, 1176, 1240, frameAt(page, 240, FH, FOOT), 936));
    EXPECT_EQ(qAlpha(out->pixel(5, 5)), 255);
    // The preview grows with the strips, 320 wide at most.
    EXPECT_EQ(s->preview().width(), 320);
    EXPECT_NEAR(s->preview().height(), 1176 * 320 / W, 2);
}

TEST(ScrollStitcher, HandScrolledTerminalComesOutRowForRow)
{
    // A terminal scrolled by hand: whole lines, irregular steps, and some
    // frames read while the newly exposed lines were still being painted
    // (their last rows blank). Sometimes the finished paint is read at the
    // same place, sometimes the next frame has already scrolled on. Every
    // half-painted row must be replaced by the painted one.
    constexpr int L = 17;
    constexpr int H = 400;
    const QImage page = scrolltest::makeTerminalPage(640, 300, L, 3);
    const int top = 6;  // the selection starts inside a line
    auto frame = [&](int offset) { return page.copy(0, top + offset, page.width(), H); };
    auto torn = [&](int offset, int unpainted) {
        QImage f = frame(offset);
        for (int y = H - unpainted; y < H; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(f.scanLine(y)), f.width(), qRgb(255, 255, 255));
        return f;
    };
    struct Step {
        int lines;      // scrolled since the last frame
        int unpainted;  // rows still blank at the bottom of the first frame read there, 0: none
        bool settled;   // the finished paint is read at the same place
    };
    const std::vector<Step> steps = {{3, 0, true},  {1, 2, true},   {6, 40, false}, {2, 0, true},  {4, 17, true},
                                     {9, 2, false}, {3, 60, true},  {5, 0, true},   {1, 9, false}, {7, 2, true},
                                     {3, 0, true},  {8, 100, false}, {2, 0, true}};
    auto s = ScrollStitcher::create(frame(0));
    ASSERT_TRUE(s);
    int offset = 0;
    for (const Step &step : steps) {
        offset += step.lines * L;
        if (step.unpainted > 0) {
            s->ingest(torn(offset, step.unpainted));
            if (!step.settled)
                continue;
        }
        s->ingest(frame(offset));
        EXPECT_EQ(s->failureStreak(), 0) << offset << " " << qPrintable(s->debugLastReason());
    }
    EXPECT_TRUE(s->isJoined());
    const auto out = s->compose();
    ASSERT_TRUE(out);
    ASSERT_EQ(out->height(), offset + H);
    for (int y = 0; y < out->height(); ++y)
        ASSERT_TRUE(sameRows(*out, y, y + 1, page, top + y)) << "row " << y;
}

TEST(ScrollStitcher, FirstFrameAloneAndHeldBackMargins)
{
    const QImage page = makePage(W, 2000);
    for (auto [height, bodyEnd] : {std::pair{60, 52}, std::pair{800, 720}, std::pair{79, 71}, std::pair{80, 72}}) {
        auto s = ScrollStitcher::create(frameAt(page, 0, height));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->anchorBodyEnd(), bodyEnd) << height;
        EXPECT_EQ(s->totalHeight(), bodyEnd);
        const auto out = s->compose();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), QSize(W, height));
        EXPECT_TRUE(sameRows(*out, 0, height, page, 0));
    }
    EXPECT_FALSE(ScrollStitcher::create(QImage()));
}

TEST(ScrollStitcher, FortyFailuresInARowReanchor)
{
    const QImage page = makePage(W, 2000);
    auto s = ScrollStitcher::create(frameAt(page, 0, 600));
    ASSERT_TRUE(s);
    QImage last;
    for (int i = 0; i < 40; ++i) {
        last = frameAt(makePage(W, 600, 1000 + std::uint32_t(i)), 0, 600);
        EXPECT_EQ(s->ingest(last), R::failed);
        EXPECT_EQ(s->failureStreak(), i < 39 ? i + 1 : 0);
    }
    EXPECT_EQ(s->ingest(last), R::skipped);
    EXPECT_EQ(s->debugLastReason(), QStringLiteral("still"));
    EXPECT_EQ(s->totalHeight(), 540);
}

TEST(ScrollStitcher, NarrowFramesAndTheHeightCap)
{
    // 100 px wide: fewer pixels than signature bytes, every byte still defined.
    const QImage page = makePage(100, 42000);
    const std::vector<std::uint8_t> sig = ScrollStitcher::rowSignature(frameAt(page, 0, 1));
    ASSERT_EQ(sig.size(), 128u);
    EXPECT_EQ(int(sig[0]), (77 * qRed(page.pixel(0, 0)) + 150 * qGreen(page.pixel(0, 0)) + 29 * qBlue(page.pixel(0, 0)) + 128) >> 8);

    auto s = ScrollStitcher::create(frameAt(page, 0, 300));
    ASSERT_TRUE(s);
    int offset = 0;
    while (!s->isFull() && offset + 200 + 300 <= page.height()) {
        offset += 200;
        ASSERT_EQ(s->ingest(frameAt(page, offset, 300)), R::stitched) << offset << qPrintable(s->debugLastReason());
    }
    ASSERT_TRUE(s->isFull());
    EXPECT_GE(s->totalHeight(), ScrollStitcher::heightCap);
    EXPECT_LT(s->totalHeight(), ScrollStitcher::heightCap + 200);
    EXPECT_EQ(s->ingest(frameAt(page, offset + 50, 300)), R::failed);
    EXPECT_EQ(s->debugLastReason(), QStringLiteral("frame-invalid"));
    const auto out = s->compose();
    ASSERT_TRUE(out);
    EXPECT_TRUE(sameRows(*out, 0, s->totalHeight(), page, 0));
}

TEST(ScrollStitcher, BandsChooseOneOffset)
{
    using M = ScrollStitcher::BandMatch;
    struct Row {
        std::vector<M> matches;
        std::optional<int> offset;
    };
    const std::vector<Row> rows = {
        {{{40, 100}}, 40},
        {{{40, 100}, {41, 5000}}, 40},                  // within one row: the earlier band's offset
        {{{90, 100}, {40, 300}, {41, 100}}, 40},        // the first agreeing pair wins
        {{{40, 100}, {70, 200}}, 70},                   // twice the texture
        {{{40, 200}, {70, 100}}, 40},
        {{{40, 100}, {70, 199}}, std::nullopt},         // not quite twice
        {{{40, 100}, {70, 100}}, std::nullopt},
        {{{40, 100}, {70, 1000}, {10, 5000}}, std::nullopt},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ScrollStitcher::chooseOffset(r.matches), r.offset);
}

TEST(ScrollStitcher, SignatureIsTheRoundedMeanLumaOfEachBand)
{
    std::uint32_t state = 5;
    for (int w : {1, 100, 127, 128, 129, 600, 1801, 3024}) {
        QImage frame(w, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                frame.setPixel(x, y, qRgb(int(state >> 24), int((state >> 16) & 0xFF), int((state >> 8) & 0xFF)));
            }
        const std::vector<std::uint8_t> sig = ScrollStitcher::rowSignature(frame);
        ASSERT_EQ(sig.size(), std::size_t(128 * 3));
        for (int y = 0; y < 3; ++y)
            for (int k = 0; k < 128; ++k) {
                const int from = k * w / 128;
                const int to = std::max(from + 1, (k + 1) * w / 128);
                int sum = 0;
                for (int x = from; x < to; ++x) {
                    const QRgb c = frame.pixel(std::min(x, w - 1), y);
                    sum += (77 * qRed(c) + 150 * qGreen(c) + 29 * qBlue(c) + 128) >> 8;
                }
                // Past the right edge (frames under 128 px) a band keeps its own pixel.
                const int count = to - from;
                ASSERT_EQ(int(sig[std::size_t(y * 128 + k)]), (sum + count / 2) / count) << w << " " << k;
            }
    }
}
