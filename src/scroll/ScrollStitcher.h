#pragma once
// Turns the successive frames of a region stream into one tall image.
//
// Every frame shows the same screen region while the content under it
// scrolls. Each frame is reduced to a row signature (128 grey bytes per pixel
// row); every decision (which rows changed, where textured reference bands
// are, how far they moved) is a sum of byte differences between signature
// rows. Full-resolution rows are only cropped and stored. Not thread-safe:
// one thread owns a stitcher (the stitch worker's).
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ScrollStitcher {
public:
    enum class IngestResult { stitched, skipped, failed };

    static constexpr int signatureColumns = 128;
    static constexpr int heightCap = 40000;
    static constexpr int previewMaxWidth = 320;

    // A stitcher whose first strip comes from `firstFrame`; none for a null frame.
    static std::unique_ptr<ScrollStitcher> create(const QImage &firstFrame);

    IngestResult ingest(const QImage &frame);
    // The strips one under the other, then the footer the anchor holds back;
    // opaque ARGB32 premultiplied. None when the image cannot be allocated.
    std::optional<QImage> compose() const;

    int width() const { return m_width; }
    int frameHeight() const { return m_frameHeight; }
    int totalHeight() const { return m_totalHeight; }
    bool isFull() const { return m_isFull; }
    int failureStreak() const { return m_failureStreak; }
    int anchorBodyEnd() const { return m_anchorBodyEnd; }
    bool hasStitched() const { return m_hasStitched; }
    const QList<QImage> &strips() const { return m_strips; }
    const QImage &preview() const { return m_preview; }
    const QString &debugLastReason() const { return m_debugLastReason; }
    // Whether the strips hold the page without a hole: false once the
    // stitcher re-anchored after a run of failures, or took a frame that had
    // scrolled further than the body it was compared with.
    bool isContiguous() const { return m_contiguous; }
    // Whether the image, composed now, ends with what is on screen: the
    // newest frames joined (no failure since the last placed frame) and the
    // strips have no hole.
    bool isJoined() const { return m_failureStreak == 0 && m_contiguous; }

    // 128 bytes per pixel row, row-major: byte k of row r is the rounded mean
    // luma (77R+150G+29B+128)>>8 of row r over column band k, band k being
    // [k·w/128, max(k·w/128+1, (k+1)·w/128)). Empty for a null image.
    static std::vector<std::uint8_t> rowSignature(const QImage &frame);
    // The offset the matched bands agree on: the first pair within one row of
    // each other (the earlier band's offset), a single match, or of two the
    // one with at least twice the other's texture. None when they disagree.
    struct BandMatch {
        int offset;
        std::int64_t texture;
    };
    static std::optional<int> chooseOffset(const std::vector<BandMatch> &matches);
    // Sum of absolute byte differences of two signature rows (0..32640).
    static int rowDifference(const std::uint8_t *a, const std::uint8_t *b);

private:
    ScrollStitcher() = default;

    struct Band {
        int start;
        std::int64_t texture;
    };
    struct Match {
        std::optional<int> offset;
        QString failure;
    };

    std::vector<Band> findTexturedAnchors(int first, int end, int bandHeight) const;
    Match matchBand(int a, const std::vector<std::uint8_t> &next, int bandHeight, int first, int end) const;
    IngestResult registerFailure(const QImage &frame, std::vector<std::uint8_t> signature, int bodyEnd);
    IngestResult stitch(const QImage &frame, std::vector<std::uint8_t> signature, int d, int bodyEnd);
    void refreshRows(const QImage &frame, const std::vector<std::uint8_t> &signature, int from, int to, int d);
    void appendPreview(const QImage &strip);
    void resetPreview(const QImage &strip);

    int m_width = 0;
    int m_frameHeight = 0;
    QList<QImage> m_strips;
    QImage m_anchorFrame;
    std::vector<std::uint8_t> m_anchorSignature;
    int m_anchorBodyEnd = 0;
    bool m_hasStitched = false;
    int m_failureStreak = 0;
    int m_totalHeight = 0;
    bool m_isFull = false;
    bool m_contiguous = true;
    // Whether the anchor's rows above its body end are the last rows of the
    // strips (false after a re-anchor: the strips end elsewhere on the page).
    bool m_anchorInStrips = true;
    // The preview grows downwards in a buffer of spare rows; each preview
    // image handed out shows the rows written so far, which never change
    // again, and keeps its buffer alive.
    struct PreviewBuffer;
    std::shared_ptr<PreviewBuffer> m_previewBuffer;
    QImage m_preview;
    QString m_debugLastReason;
};
