#pragma once
// Reads the text of a screen image line by line, in the languages' order of
// priority: Simplified Chinese with English first, for every line; Traditional
// Chinese, Japanese or Korean only for a line whose first reading is unsure
// and whose other reading shows that script (kana, Hangul, characters that
// only traditional Chinese writes) and is clearly surer. Running the five
// models as one lets Tesseract pick per word by score, which turns Simplified
// into Traditional (测试 → 測試) and English words into look-alikes.
//
// Engines are loaded on first need and kept until `unload`: the first one
// costs about half a second, the others only when a line needs them. Lines
// are independent, so a request someone waits for reads them on several
// lanes at once, each with first-pass engines of its own (Tesseract's engine
// is not shared between threads); the few lines that need another language
// take turns on one shared set of those engines.
#include "ocr/TextRecognizer.h"

#include <QImage>
#include <QString>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace ocr {

class ScreenReader {
public:
    // What the text is read for. The panel: the best reading, in every
    // language a line asks for. The history's search index: English alone,
    // then Simplified Chinese alone for the lines English could not read,
    // one model in memory at a time: a loaded pair costs about 60 MB, and the
    // index runs after every save.
    enum class Purpose { panel, index };
    explicit ScreenReader(Purpose purpose = Purpose::panel);
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // The language sets, most preferred first. The first reads every line:
    // English leads within it so plain Latin words are read by the English
    // model alone (half the time of the pair, and "lazy" stays lower case);
    // every word English is unsure of is read by Simplified Chinese.
    static constexpr const char *primaryLanguages = "eng+chi_sim";
    // The same pair with Simplified Chinese leading, for lines with Chinese.
    static constexpr const char *chineseLanguages = "chi_sim+eng";
    static const QStringList &otherLanguages();

    // Recognises `source`; `stop` is asked between and during lines. On an
    // engine that cannot start, ok is false and error says why.
    // `lanes` lines are read at once (1: the caller's thread only).
    TextRecognition read(const QImage &source, const std::function<bool()> &stop, int lanes = 1);

    // Gives every loaded engine back.
    void unload();
    bool loaded() const { return !m_lanes.empty() || !m_others.empty(); }

    // Text lines lower than this are enlarged before reading (Tesseract's
    // models are trained on text about twice as high as a screen's).
    static constexpr int targetLinePixels = 32;
    // Boxes lower than this are not read.
    static constexpr int minimumTextPixels = 5;
    // A line with Han characters read with less confidence than this (0..100)
    // is read again as Traditional Chinese and Japanese.
    static constexpr float sureConfidence = 86;
    // Below this, the line may not be Chinese or English at all: all three
    // other languages read it.
    static constexpr float foreignConfidence = 65;

    // How much surer (confidence points) another language's reading must be
    // than the one before to replace it.
    static constexpr float otherMargin = 4;
    static constexpr float traditionalMargin = 15;

    // The English model reads "：" as ":", the Chinese one "," as "，":
    // punctuation takes the width of the text around it. An ASCII mark right
    // after a Han character becomes full width; a
    // full-width mark between Latin letters or digits becomes ASCII.
    static QString fitPunctuation(const QString &line);

    // Whether an unsure reading of one line is Latin text read as such: only
    // ASCII, and narrow glyphs. Han, kana and Hangul are about as wide as
    // the line is high; a line of them that the English model took for
    // Latin gets one letter for each (截图已保存 → "SACRE") and so letters
    // nearly square. Real Latin letters are about half as wide as the line:
    // such a line is not read again in three more languages.
    static bool readAsLatin(const QString &text, const QSize &box);
    static constexpr double latinGlyphWidth = 0.56;

    // Whether a text holds characters that Simplified Chinese does not
    // write: what the Traditional model reads is used only then.
    static bool hasTraditionalOnlyForms(const QString &text);

private:
    struct Reading {
        QString text;
        float confidence = 0;
        bool ok = false;
    };
    using Engines = std::map<QString, std::unique_ptr<tesseract::TessBaseAPI>>;
    tesseract::TessBaseAPI *engine(Engines &engines, const QString &languages, QString *error);
    void loadFirstPass(Engines &engines);
    // The index's second pass (see Purpose).
    void readChineseForIndex(const QImage &gray, const QList<QRect> &boxes, int typical,
                             std::vector<Reading> &readings, const std::function<bool()> &stop, QString *error);
    // Lane 0's Chinese-first engine once its load at a cold start is done.
    void takeLoadedChinese(Engines &engines);
    static Reading readLine(tesseract::TessBaseAPI *api, const QImage &line, bool block,
                            const std::function<bool()> &stop);
    Reading bestReading(Engines &engines, const QImage &line, const QSize &box, bool block,
                        const std::function<bool()> &stop,
                        QString *error);

    // One set of first-pass engines per lane; lane 0 is the caller's.
    std::vector<Engines> m_lanes;
    // The engines of the other languages, one set for all lanes.
    Engines m_others;
    std::future<std::unique_ptr<tesseract::TessBaseAPI>> m_chineseLoading;
    std::mutex m_othersMutex;
    Purpose m_purpose;
    bool m_failed = false;
    QString m_failure;
};

} // namespace ocr
