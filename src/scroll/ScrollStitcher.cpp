#include "scroll/ScrollStitcher.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORVEL_STITCH_AVX2 1
#endif

namespace {

constexpr std::int64_t infinite = std::numeric_limits<std::int64_t>::max();
// A signature row counts as changed from this difference on (more than one
// grey level summed over the 128 bytes).
constexpr int changedRowDifference = 129;
// Changes confined to fewer rows (a caret, a spinner) are not scrolling.
constexpr int minimumEnvelope = 48;
// Consecutive failed matches after which the current frame becomes the anchor.
constexpr int reanchorStreak = 40;

// Frames are read as 32-bit pixels; other formats are converted once.
QImage as32Bit(const QImage &frame)
{
    switch (frame.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return frame;
    default: return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

QImage cropRows(const QImage &frame, int from, int to)
{
    if (from < 0 || to > frame.height() || to <= from)
        return {};
    return frame.copy(0, from, frame.width(), to - from);
}

bool closer(int y, int best, int a) { return std::abs(y - a) < std::abs(best - a); }

} // namespace

int ScrollStitcher::rowDifference(const std::uint8_t *a, const std::uint8_t *b)
{
#if defined(__SSE2__)
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < signatureColumns; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(x, y));
    }
    return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
#else
    int sum = 0;
    for (int i = 0; i < signatureColumns; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum;
#endif
}

namespace {

#if defined(QUORVEL_STITCH_AVX2)
// Lumas of eight pixels (see lumaRow), on processors with AVX2.
__attribute__((target("avx2"))) inline __m256i lumaEightAvx2(const QRgb *at)
{
    const __m256i weights = _mm256_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0, 29, 150, 77, 0, 29, 150, 77, 0);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    // Per 128-bit lane, as in the SSE2 path: pixels 0, 1 and 2, 3 of each half.
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(p, zero), weights);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(p, zero), weights);
    const __m256i sumLo = _mm256_add_epi32(lo, _mm256_srli_epi64(lo, 32));
    const __m256i sumHi = _mm256_add_epi32(hi, _mm256_srli_epi64(hi, 32));
    const __m256i packed = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(sumLo), _mm256_castsi256_ps(sumHi), _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm256_srli_epi32(_mm256_add_epi32(packed, _mm256_set1_epi32(128)), 8);
}

// The lumas of whole groups of sixteen pixels; returns how many were done.
__attribute__((target("avx2"))) int lumaRowAvx2(const QRgb *px, int count, std::uint16_t *out)
{
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        // packs works per lane (0-3, 8-11 | 4-7, 12-15): put the quarters back in order.
        const __m256i both = _mm256_packs_epi32(lumaEightAvx2(px + x), lumaEightAvx2(px + x + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_permute4x64_epi64(both, 0xD8));
    }
    return x;
}

const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Luma (77R+150G+29B+128)>>8 of `count` 32-bit pixels.
void lumaRow(const QRgb *px, int count, std::uint16_t *out)
{
    int x = 0;
#if defined(QUORVEL_STITCH_AVX2)
    if (haveAvx2)
        x = lumaRowAvx2(px, count, out);
#endif
#if defined(__SSE2__)
    // Pixels are B,G,R,A in memory: multiply-add pairs give B·29+G·150 and
    // R·77 per pixel, then the two halves are added.
    const __m128i weights = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(128);
    auto four = [&](const QRgb *at) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(p, zero), weights);  // pixels 0, 1
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(p, zero), weights);  // pixels 2, 3
        // Lanes (a0 b0 a1 b1): add each pixel's two partial sums.
        const __m128i sumLo = _mm_add_epi32(lo, _mm_srli_epi64(lo, 32));
        const __m128i sumHi = _mm_add_epi32(hi, _mm_srli_epi64(hi, 32));
        const __m128i packed = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(sumLo), _mm_castsi128_ps(sumHi), _MM_SHUFFLE(2, 0, 2, 0)));
        return _mm_srli_epi32(_mm_add_epi32(packed, half), 8);
    };
    for (; x + 8 <= count; x += 8) {
        // Lumas are at most 255: packing to 16 bits keeps them exact.
        const __m128i eight = _mm_packs_epi32(four(px + x), four(px + x + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), eight);
    }
#endif
    for (; x < count; ++x) {
        const QRgb c = px[x];
        out[x] = std::uint16_t((77u * qRed(c) + 150u * qGreen(c) + 29u * qBlue(c) + 128u) >> 8);
    }
}

} // namespace

std::vector<std::uint8_t> ScrollStitcher::rowSignature(const QImage &source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const QImage frame = as32Bit(source);
    const int w = frame.width();
    const int h = frame.height();
    int bandStart[signatureColumns];
    int bandEnd[signatureColumns];
    // Rounded division by the band's width as a multiply and shift: exact for
    // numerators and divisors below 2^16 (a band sums at most 255 × its width).
    std::uint64_t reciprocal[signatureColumns];
    int halfCount[signatureColumns];
    bool exact = true;
    for (int k = 0; k < signatureColumns; ++k) {
        bandStart[k] = int(std::int64_t(k) * w / signatureColumns);
        bandEnd[k] = std::min(w, std::max(bandStart[k] + 1, int(std::int64_t(k + 1) * w / signatureColumns)));
        const int count = bandEnd[k] - bandStart[k];
        reciprocal[k] = ((std::uint64_t(1) << 32) + std::uint64_t(count) - 1) / std::uint64_t(count);
        halfCount[k] = count / 2;
        exact = exact && std::int64_t(count) * 256 < 65536;
    }
    std::vector<std::uint8_t> signature(std::size_t(signatureColumns) * std::size_t(h));
    std::vector<std::uint16_t> luma(static_cast<std::size_t>(w));
    for (int r = 0; r < h; ++r) {
        const std::uint16_t *l = luma.data();
        lumaRow(reinterpret_cast<const QRgb *>(frame.constScanLine(r)), w, luma.data());
        std::uint8_t *out = signature.data() + std::size_t(r) * signatureColumns;
        for (int k = 0; k < signatureColumns; ++k) {
            // Four running sums: the adds of a wide band do not wait on each other.
            std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            int x = bandStart[k];
            const int end = bandEnd[k];
            for (; x + 4 <= end; x += 4) {
                s0 += l[x];
                s1 += l[x + 1];
                s2 += l[x + 2];
                s3 += l[x + 3];
            }
            for (; x < end; ++x)
                s0 += l[x];
            const std::uint32_t n = s0 + s1 + s2 + s3 + std::uint32_t(halfCount[k]);
            out[k] = exact ? std::uint8_t((n * reciprocal[k]) >> 32)
                           : std::uint8_t(n / std::uint32_t(bandEnd[k] - bandStart[k]));
        }
    }
    return signature;
}

std::unique_ptr<ScrollStitcher> ScrollStitcher::create(const QImage &firstFrame)
{
    std::vector<std::uint8_t> signature = rowSignature(firstFrame);
    if (signature.empty())
        return nullptr;
    std::unique_ptr<ScrollStitcher> s(new ScrollStitcher);
    s->m_width = firstFrame.width();
    s->m_frameHeight = firstFrame.height();
    s->m_anchorFrame = firstFrame;
    s->m_anchorSignature = std::move(signature);
    // Held back until the first real scroll shows where a fixed footer starts.
    const int margin = s->m_frameHeight < 80 ? 8 : s->m_frameHeight / 10;
    s->m_anchorBodyEnd = std::max(1, s->m_frameHeight - margin);
    const QImage strip = cropRows(firstFrame, 0, s->m_anchorBodyEnd);
    if (strip.isNull())
        return nullptr;
    s->m_strips = {strip};
    s->m_totalHeight = s->m_anchorBodyEnd;
    s->resetPreview(strip);
    return s;
}

ScrollStitcher::IngestResult ScrollStitcher::ingest(const QImage &frame)
{
    if (m_isFull || frame.width() != m_width || frame.height() != m_frameHeight) {
        m_debugLastReason = QStringLiteral("frame-invalid");
        return IngestResult::failed;
    }
    std::vector<std::uint8_t> signature = rowSignature(frame);
    if (signature.empty()) {
        m_debugLastReason = QStringLiteral("frame-invalid");
        return IngestResult::failed;
    }

    int first = -1;
    int last = -1;
    for (int r = 0; r < m_frameHeight; ++r) {
        const std::size_t at = std::size_t(r) * signatureColumns;
        if (rowDifference(signature.data() + at, m_anchorSignature.data() + at) >= changedRowDifference) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    if (first < 0) {
        m_debugLastReason = QStringLiteral("still");
        m_anchorFrame = frame;
        m_anchorSignature = std::move(signature);
        return IngestResult::skipped;
    }
    const int v = last - first + 1;
    if (v < minimumEnvelope) {
        m_debugLastReason = QStringLiteral("micro-change rows=%1").arg(v);
        // Not a scroll, but the rows did change on screen (a repaint that
        // finished after the frame was read, a caret): what is stored shows
        // the newest paint. The signature stays, so that changes this small
        // never add up to a false scroll.
        refreshRows(frame, signature, first, last + 1, 0);
        m_anchorFrame = frame;
        return IngestResult::skipped;
    }
    const int bandHeight = std::max(16, std::min(m_frameHeight / 8, v / 4));
    const int bodyEnd = std::max(last - 3, first + 1);
    const int end = last + 1;

    const std::vector<Band> bands = findTexturedAnchors(first, end, bandHeight);
    if (bands.empty()) {
        m_debugLastReason = QStringLiteral("no-textured-anchor");
        return registerFailure(frame, std::move(signature), bodyEnd);
    }

    std::vector<BandMatch> matches;
    QStringList failures;
    for (const Band &band : bands) {
        const Match m = matchBand(band.start, signature, bandHeight, first, end);
        if (m.offset)
            matches.push_back({*m.offset, band.texture});
        else
            failures << QStringLiteral("a%1:%2").arg(band.start).arg(m.failure);
    }
    if (matches.empty()) {
        m_debugLastReason = failures.join(QLatin1Char(' '));
        return registerFailure(frame, std::move(signature), bodyEnd);
    }

    const std::optional<int> d = chooseOffset(matches);
    if (!d) {
        QStringList offsets;
        for (const BandMatch &m : matches)
            offsets << QString::number(m.offset);
        m_debugLastReason = QStringLiteral("inconsistent d=[%1]").arg(offsets.join(QStringLiteral(", ")));
        return registerFailure(frame, std::move(signature), bodyEnd);
    }

    m_failureStreak = 0;
    if (*d < 0) {
        m_debugLastReason = QStringLiteral("backscroll d=%1").arg(*d);
        return IngestResult::skipped;
    }
    if (*d == 0) {
        m_debugLastReason = QStringLiteral("in-place-change");
        refreshRows(frame, signature, first, last + 1, 0);
        m_anchorFrame = frame;
        m_anchorSignature = std::move(signature);
        return IngestResult::skipped;
    }
    if (*d <= 2) {
        // Slow scrolling adds up against the same anchor until it moved 3 rows.
        m_debugLastReason = QStringLiteral("accumulating d=%1").arg(*d);
        return IngestResult::skipped;
    }
    return stitch(frame, std::move(signature), *d, bodyEnd);
}

std::optional<int> ScrollStitcher::chooseOffset(const std::vector<BandMatch> &matches)
{
    for (std::size_t i = 0; i < matches.size(); ++i)
        for (std::size_t j = i + 1; j < matches.size(); ++j)
            if (std::abs(matches[i].offset - matches[j].offset) <= 1)
                return matches[i].offset;
    if (matches.size() == 1)
        return matches[0].offset;
    if (matches.size() == 2) {
        const bool secondStronger = matches[1].texture > matches[0].texture;
        const BandMatch &strong = secondStronger ? matches[1] : matches[0];
        const BandMatch &weak = secondStronger ? matches[0] : matches[1];
        if (strong.texture >= 2 * weak.texture)
            return strong.offset;
    }
    return std::nullopt;
}

ScrollStitcher::IngestResult ScrollStitcher::stitch(const QImage &frame, std::vector<std::uint8_t> signature, int d,
                                                    int b)
{
    // Before the first stitch the first strip was cut at a guess; now the
    // changed rows show where the scrolling body really ends.
    if (!m_hasStitched && b != m_anchorBodyEnd) {
        const QImage recut = cropRows(m_anchorFrame, 0, b);
        if (!recut.isNull()) {
            m_strips = {recut};
            m_totalHeight = b;
            m_anchorBodyEnd = b;
            resetPreview(recut);
        }
    }
    const int n = std::min(b, d + b - m_anchorBodyEnd);
    if (n <= 0) {
        m_debugLastReason = QStringLiteral("no-new-rows d=%1 bodyEnd %2->%3").arg(d).arg(m_anchorBodyEnd).arg(b);
        return IngestResult::skipped;
    }
    const QImage strip = cropRows(frame, b - n, b);
    if (strip.isNull()) {
        m_debugLastReason = QStringLiteral("crop-failed");
        return IngestResult::failed;
    }
    // The rows both frames show: the anchor may have been read while the
    // program was still painting its newly exposed lines.
    refreshRows(frame, signature, 0, m_anchorBodyEnd - d, d);
    if (d + b - m_anchorBodyEnd > b)
        m_contiguous = false;  // scrolled past the whole body: the rows between are lost
    m_debugLastReason = QStringLiteral("stitched d=%1 rows=%2 body=%3").arg(d).arg(n).arg(b);
    m_strips.append(strip);
    m_totalHeight += n;
    m_anchorFrame = frame;
    m_anchorSignature = std::move(signature);
    m_anchorBodyEnd = b;
    m_hasStitched = true;
    m_anchorInStrips = true;
    appendPreview(strip);
    if (m_totalHeight >= heightCap)
        m_isFull = true;
    return IngestResult::stitched;
}

ScrollStitcher::IngestResult ScrollStitcher::registerFailure(const QImage &frame, std::vector<std::uint8_t> signature,
                                                             int bodyEnd)
{
    // After this many misses the old anchor is gone from the screen for good:
    // go on from whatever is shown now.
    if (++m_failureStreak >= reanchorStreak) {
        m_anchorFrame = frame;
        m_anchorSignature = std::move(signature);
        m_anchorBodyEnd = bodyEnd;
        m_failureStreak = 0;
        // The strips go on from a screen the old anchor never joined.
        m_contiguous = false;
        m_anchorInStrips = false;
    }
    return IngestResult::failed;
}

void ScrollStitcher::refreshRows(const QImage &frame, const std::vector<std::uint8_t> &signature, int from, int to,
                                 int d)
{
    // Frame row y shows anchor row y + d; anchor rows above the body end are
    // the last rows of the strips. Rows that differ are rewritten from the
    // newer frame, so that a frame read mid-repaint leaves no trace.
    if (!m_anchorInStrips)
        return;
    const int anchorTop = m_totalHeight - m_anchorBodyEnd;  // composed row of anchor row 0
    from = std::max({from, 0, -d, -anchorTop - d});
    to = std::min({to, m_frameHeight, m_anchorBodyEnd - d});
    // The first shared row that differs; from there on every row is taken
    // again (a sparse row of a half-painted line may differ by less than a
    // changed signature row).
    int firstChanged = -1;
    for (int y = from; y < to && firstChanged < 0; ++y) {
        const std::size_t at = std::size_t(y) * signatureColumns;
        const std::size_t anchorAt = std::size_t(y + d) * signatureColumns;
        if (rowDifference(signature.data() + at, m_anchorSignature.data() + anchorAt) >= changedRowDifference)
            firstChanged = y;
    }
    if (firstChanged < 0)
        return;
    // After a scroll, a frame read mid-repaint differs only below the rows
    // it had painted: the shared rows must agree from the top for a third
    // of their height. Otherwise the offset is a row off, or the page
    // changed as it moved, and the stored rows are the better guess.
    if (d != 0 && (firstChanged - from) * 3 < to - from)
        return;
    int stripIndex = int(m_strips.size()) - 1;
    int stripTop = m_totalHeight - (stripIndex >= 0 ? m_strips[stripIndex].height() : 0);
    const QImage source = as32Bit(frame);
    for (int y = to - 1; y >= firstChanged; --y) {
        const int row = anchorTop + y + d;
        while (stripIndex > 0 && row < stripTop) {
            --stripIndex;
            stripTop -= m_strips[stripIndex].height();
        }
        if (stripIndex < 0 || row < stripTop)
            return;
        QImage &strip = m_strips[stripIndex];
        if (strip.format() != source.format())
            strip = strip.convertToFormat(source.format());
        std::memcpy(strip.scanLine(row - stripTop), source.constScanLine(y), std::size_t(m_width) * 4);
    }
}

std::vector<ScrollStitcher::Band> ScrollStitcher::findTexturedAnchors(int first, int end, int H) const
{
    std::vector<Band> taken;
    if (end - H < first)
        return taken;
    const std::uint8_t *sig = m_anchorSignature.data();
    // prefix[i] = e(first) + ... + e(first + i - 1)
    std::vector<std::int64_t> prefix(std::size_t(end - first) + 1, 0);
    for (int y = first; y < end; ++y) {
        const int e = y == first ? 0
                                 : rowDifference(sig + std::size_t(y - 1) * signatureColumns,
                                                 sig + std::size_t(y) * signatureColumns);
        prefix[std::size_t(y - first) + 1] = prefix[std::size_t(y - first)] + e;
    }
    auto texture = [&](int y) { return prefix[std::size_t(y - first + H)] - prefix[std::size_t(y - first)]; };
    auto tooClose = [&](int y) {
        return std::any_of(taken.begin(), taken.end(), [&](const Band &b) { return std::abs(b.start - y) < H; });
    };
    const std::int64_t minimum = std::int64_t(128) * H;
    auto pick = [&](int from) {
        std::optional<Band> best;
        for (int y = from; y <= end - H; y += 4) {
            if (tooClose(y))
                continue;
            const std::int64_t t = texture(y);
            if (!best || t > best->texture)
                best = Band{y, t};
        }
        if (best && best->texture >= minimum)
            taken.push_back(*best);
    };
    pick(first);
    const int span = std::max(2 * H, (end - first) / 3);
    pick(std::max(first, end - span));
    pick(first);
    return taken;
}

ScrollStitcher::Match ScrollStitcher::matchBand(int a, const std::vector<std::uint8_t> &next, int H, int first,
                                                int end) const
{
    const std::uint8_t *anchor = m_anchorSignature.data();
    const std::uint8_t *fresh = next.data();
    auto rowDiff = [&](int ar, int nr) {
        return rowDifference(anchor + std::size_t(ar) * signatureColumns, fresh + std::size_t(nr) * signatureColumns);
    };

    // Coarse pass over every other row, abandoned at the runner-up.
    std::int64_t best = infinite;
    std::int64_t runnerUp = infinite;
    int bestStart = -1;
    for (int y = first; y <= end - H; ++y) {
        std::int64_t score = 0;
        for (int k = 0; k < H; k += 2) {
            score += rowDiff(a + k, y + k);
            if (score >= runnerUp)
                break;
        }
        if (score < best || (score == best && bestStart >= 0 && closer(y, bestStart, a))) {
            if (bestStart >= 0 && std::abs(bestStart - y) >= 9)
                runnerUp = std::min(runnerUp, best);
            best = score;
            bestStart = y;
        } else if (bestStart >= 0 && std::abs(y - bestStart) >= 9 && score < runnerUp) {
            runnerUp = score;
        }
    }
    if (bestStart < 0)
        return {std::nullopt, QStringLiteral("quality %1/%2").arg(best).arg(0)};
    const std::int64_t half = (H + 1) / 2;
    const std::int64_t unit = 128 * half;
    if (best >= 5 * unit)
        return {std::nullopt, QStringLiteral("quality %1/%2").arg(best).arg(5 * unit)};
    if (best >= unit && runnerUp <= best + unit && runnerUp <= 2 * best)
        return {std::nullopt, QStringLiteral("ambiguous best=%1 runnerUp=%2").arg(best).arg(runnerUp)};

    auto fullScore = [&](int y, std::int64_t stopAbove) {
        std::int64_t score = 0;
        for (int k = 0; k < H; ++k) {
            score += rowDiff(a + k, y + k);
            if (score > stopAbove)
                break;
        }
        return score;
    };
    const std::int64_t limit = std::int64_t(640) * H;

    std::int64_t fine = infinite;
    int fineStart = -1;
    for (int y = std::max(first, bestStart - 3); y <= std::min(end - H, bestStart + 3); ++y) {
        const std::int64_t score = fullScore(y, infinite);
        if (score < fine || (score == fine && closer(y, fineStart, a))) {
            fine = score;
            fineStart = y;
        }
    }
    if (fineStart >= 0 && fine < limit)
        return {a - fineStart, {}};

    std::int64_t fallback = infinite;
    int fallbackStart = -1;
    for (int y = first; y <= end - H; ++y) {
        const std::int64_t score = fullScore(y, fallback);
        if (score > fallback)
            continue;
        if (score < fallback || closer(y, fallbackStart, a)) {
            fallback = score;
            fallbackStart = y;
        }
    }
    if (fallbackStart >= 0 && fallback < limit)
        return {a - fallbackStart, {}};
    return {std::nullopt, QStringLiteral("full-check %1/%2 fallback %3").arg(fine).arg(limit).arg(fallback)};
}

struct ScrollStitcher::PreviewBuffer {
    std::vector<uchar> bytes;
    int width = 0;
    int rows = 0;
    int capacity = 0;
};

void ScrollStitcher::resetPreview(const QImage &strip)
{
    m_previewBuffer.reset();
    m_preview = QImage();
    appendPreview(strip);
}

void ScrollStitcher::appendPreview(const QImage &strip)
{
    const int pw = std::min(m_width, previewMaxWidth);
    const int h = std::max(1, int(std::lround(double(strip.height()) * pw / m_width)));
    const std::size_t rowBytes = std::size_t(pw) * 4;
    std::shared_ptr<PreviewBuffer> buffer = m_previewBuffer;
    const int previous = buffer ? buffer->rows : 0;
    if (!buffer || previous + h > buffer->capacity) {
        // A larger buffer; images of the old one keep it alive.
        auto grown = std::make_shared<PreviewBuffer>();
        grown->width = pw;
        grown->capacity = std::max({previous + h, 2 * (buffer ? buffer->capacity : 0), 256});
        try {
            grown->bytes.resize(std::size_t(grown->capacity) * rowBytes);
        } catch (const std::bad_alloc &) {
            return;
        }
        if (previous > 0)
            std::memcpy(grown->bytes.data(), buffer->bytes.data(), std::size_t(previous) * rowBytes);
        grown->rows = previous;
        buffer = grown;
        m_previewBuffer = grown;
    }
    const QImage scaled = strip.scaled(pw, h, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer->bytes.data() + std::size_t(previous + y) * rowBytes, scaled.constScanLine(y), rowBytes);
    buffer->rows = previous + h;
    auto *keep = new std::shared_ptr<PreviewBuffer>(buffer);
    m_preview = QImage(
        static_cast<const uchar *>(buffer->bytes.data()), pw, buffer->rows, qsizetype(rowBytes),
        QImage::Format_ARGB32_Premultiplied, [](void *info) { delete static_cast<std::shared_ptr<PreviewBuffer> *>(info); },
        keep);
}

std::optional<QImage> ScrollStitcher::compose() const
{
    QList<QImage> parts = m_strips;
    int total = m_totalHeight;
    if (m_frameHeight - m_anchorBodyEnd >= 1) {
        const QImage footer = cropRows(m_anchorFrame, m_anchorBodyEnd, m_frameHeight);
        if (!footer.isNull()) {
            parts.append(footer);
            total += footer.height();
        }
    }
    QImage out(m_width, total, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    int y = 0;
    for (const QImage &part : std::as_const(parts)) {
        // Opaque 32-bit rows copy as they are; anything else is converted and
        // made opaque, since a long capture has no transparent parts.
        const QImage rows = part.format() == QImage::Format_RGB32 ? part
                            : part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows.height(); ++r) {
            auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y + r));
            std::memcpy(dst, rows.constScanLine(r), std::size_t(m_width) * 4);
            if (part.format() != QImage::Format_RGB32)
                for (int x = 0; x < m_width; ++x)
                    dst[x] |= 0xFF000000u;
        }
        y += rows.height();
    }
    return out;
}
