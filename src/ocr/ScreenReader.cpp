#include "ocr/ScreenReader.h"

#include "ocr/GlyphShape.h"
#include "ocr/TextLayout.h"

#include "platform/MemoryRelease.h"
#include "platform/OpenMPThreads.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include <iconv.h>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace ocr {

namespace {

bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF && c != 0x30FB && c != 0x30FC) || (c >= 0x31F0 && c <= 0x31FF); }
bool isHangul(char32_t c) { return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F); }
bool isHan(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF); }

bool hasScript(const QString &text, bool (*test)(char32_t))
{
    const QList<uint> ucs = text.toUcs4();
    return std::any_of(ucs.begin(), ucs.end(), [test](uint c) { return test(c); });
}

// The lightest value of the crop: its page, used to pad it.
uchar pageValue(const QImage &gray, const QRect &r)
{
    uchar m = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *row = gray.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            m = std::max(m, row[x]);
    }
    return m;
}

// Lines touching each other come as one box: those are read as a block.
bool isBlock(const QRect &box, int typical)
{
    return box.height() * 10 > typical * 17;
}

// The line on its own page with a margin (Tesseract misreads characters
// that touch the image's edge), enlarged to a height the models read well.
QImage lineImage(const QImage &gray, const QRect &r, int typical)
{
    const int height = isBlock(r, typical) ? typical : r.height();
    const double factor =
        std::clamp(double(ScreenReader::targetLinePixels) / std::max(1, height), 1.0, 3.0);
    const int margin = std::max(4, r.height() / 3);
    QImage page(r.width() + 2 * margin, r.height() + 2 * margin, QImage::Format_Grayscale8);
    page.fill(pageValue(gray, r));
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(gray.constScanLine(r.top() + y) + r.left(), r.width(), page.scanLine(margin + y));
    if (factor <= 1.0)
        return page;
    return page.scaled(int(std::lround(page.width() * factor)), int(std::lround(page.height() * factor)),
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The English model reads a monospace "l" at the start of a word as "L",
// and sure of it ("the Lazy dog", "ls -L"): each "L" whose glyph in `line`
// has no capital's foot (GlyphShape) becomes "l" again. `text` is the page's
// text as the engine gave it: its symbols in the iterator's order, with
// spaces and line breaks between words.
QString keepLetterCase(tesseract::TessBaseAPI *api, const QImage &line, const QString &text)
{
    const QChar capital(QLatin1Char('L'));
    if (!text.contains(capital))
        return text;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return text;
    std::vector<bool> lower;
    do {
        const std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!symbol || std::strcmp(symbol.get(), "L") != 0)
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        lower.push_back(it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)
                        && GlyphShape::isClearlyNotCapitalL(line, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
    } while (it->Next(tesseract::RIL_SYMBOL));
    // Each "L" of the text is one of those symbols, in order; should they
    // ever not pair up, the text stays as read.
    if (lower.size() != size_t(text.count(capital)))
        return text;
    QString out = text;
    size_t k = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == capital && lower[k++])
            out[i] = QLatin1Char('l');
    }
    return out;
}

} // namespace

bool ScreenReader::readAsLatin(const QString &text, const QSize &box)
{
    qsizetype glyphs = 0;
    for (uint c : text.toUcs4()) {
        if (c >= 0x80)
            return false;
        if (c != ' ')
            ++glyphs;
    }
    return glyphs > 0 && double(box.width()) / box.height() / double(glyphs) < latinGlyphWidth;
}

ScreenReader::ScreenReader(Purpose purpose) : m_purpose(purpose) {}

ScreenReader::~ScreenReader()
{
    unload();
}

const QStringList &ScreenReader::otherLanguages()
{
    static const QStringList list{QStringLiteral("chi_tra"), QStringLiteral("jpn"), QStringLiteral("kor")};
    return list;
}

bool ScreenReader::hasTraditionalOnlyForms(const QString &text)
{
    // GB 2312 is the simplified character set: a Han character outside it is
    // a traditional (or rare) form. glibc's converter knows it.
    iconv_t cd = iconv_open("GB2312", "UTF-8");
    if (cd == iconv_t(-1))
        return false;
    bool found = false;
    for (uint c : text.toUcs4()) {
        if (!isHan(c))
            continue;
        QByteArray in = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8();
        char out[8];
        char *inPtr = in.data();
        char *outPtr = out;
        size_t inLeft = size_t(in.size()), outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            found = true;
            break;
        }
    }
    iconv_close(cd);
    return found;
}

QString ScreenReader::fitPunctuation(const QString &line)
{
    static const QString ascii = QStringLiteral(",:;!?");
    static const QString wide = QStringLiteral("，：；！？");
    QList<uint> c = line.toUcs4();
    auto neighbour = [&](qsizetype i, int step) -> uint {
        for (i += step; i >= 0 && i < c.size(); i += step)
            if (c[i] != ' ')
                return c[i];
        return 0;
    };
    auto latin = [](uint u) { return u < 0x80 && QChar::isLetterOrNumber(u); };
    QList<uint> out;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const uint before = neighbour(i, -1), after = neighbour(i, 1);
        if (const qsizetype a = ascii.indexOf(QChar(c[i])); c[i] < 0x80 && a >= 0 && isHan(before)) {
            out << wide.at(a).unicode();
            // The wide mark holds its own space.
            while (i + 1 < c.size() && c[i + 1] == ' ')
                ++i;
        } else if (const qsizetype w = wide.indexOf(QChar(c[i])); c[i] >= 0x80 && w >= 0 && latin(before)
                                                                  && (after == 0 || latin(after))) {
            out << ascii.at(w).unicode();
            // The wide mark held its own space; a Latin comma needs one.
            if ((w == 0 || w == 2) && after != 0 && i + 1 < c.size() && c[i + 1] != ' ')
                out << ' ';
        } else {
            out << c[i];
        }
    }
    return TextRecognizer::tidyLine(QString::fromUcs4(reinterpret_cast<const char32_t *>(out.constData()), out.size()));
}

namespace {

std::unique_ptr<tesseract::TessBaseAPI> makeEngine(const QString &languages)
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // nullptr: the distribution's tessdata folder (or TESSDATA_PREFIX).
    if (api->Init(nullptr, languages.toLatin1().constData(), tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    api->SetVariable("preserve_interword_spaces", "1");
    return api;
}

} // namespace

tesseract::TessBaseAPI *ScreenReader::engine(Engines &engines, const QString &languages, QString *error)
{
    if (const auto it = engines.find(languages); it != engines.end())
        return it->second.get();
    std::unique_ptr<tesseract::TessBaseAPI> api = makeEngine(languages);
    if (!api) {
        *error = TextRecognizer::engineErrorMessage(TextRecognizer::dataDirectory());
        return nullptr;
    }
    auto *raw = api.get();
    engines[languages] = std::move(api);
    return raw;
}

void ScreenReader::loadFirstPass(Engines &engines)
{
    const QString primary = QString::fromLatin1(primaryLanguages), chinese = QString::fromLatin1(chineseLanguages);
    if (engines.count(primary) || engines.count(chinese) || m_purpose == Purpose::index)
        return;
    // Each takes about half a second to load, and a line with Chinese needs
    // both: a cold start loads the second beside the first, and the first
    // lines are read while it loads.
    m_chineseLoading = std::async(std::launch::async, [chinese] { return makeEngine(chinese); });
    QString error; // reported by the first reading, which tries again
    engine(engines, primary, &error);
}

void ScreenReader::takeLoadedChinese(Engines &engines)
{
    if (!m_chineseLoading.valid() || m_lanes.empty() || &engines != &m_lanes.front())
        return;
    // A failed load is tried again, and reported, by the next lookup.
    if (std::unique_ptr<tesseract::TessBaseAPI> api = m_chineseLoading.get())
        engines[QString::fromLatin1(chineseLanguages)] = std::move(api);
}

ScreenReader::Reading ScreenReader::readLine(tesseract::TessBaseAPI *api, const QImage &line, bool block,
                                             const std::function<bool()> &stop)
{
    Reading r;
    api->SetPageSegMode(block ? tesseract::PSM_SINGLE_BLOCK : tesseract::PSM_SINGLE_LINE);
    api->SetImage(line.constBits(), line.width(), line.height(), 1, int(line.bytesPerLine()));
    api->SetSourceResolution(96);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void *self, int) { return (*static_cast<const std::function<bool()> *>(self))(); };
    monitor.cancel_this = const_cast<std::function<bool()> *>(&stop);
    if (api->Recognize(&monitor) != 0) {
        api->Clear();
        return r;
    }
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    QStringList lines;
    for (const QString &l : keepLetterCase(api, line, QString::fromUtf8(text.get())).split(QLatin1Char('\n'))) {
        const QString t = TextRecognizer::tidyLine(l);
        if (!t.isEmpty())
            lines << t;
    }
    r.text = lines.join(QLatin1Char('\n'));
    r.confidence = float(api->MeanTextConf());
    r.ok = true;
    api->Clear();
    return r;
}

ScreenReader::Reading ScreenReader::bestReading(Engines &engines, const QImage &line, const QSize &box, bool block,
                                                const std::function<bool()> &stop, QString *error)
{
    if (m_purpose == Purpose::index) {
        // English alone first; the lines it cannot read go to Simplified
        // Chinese afterwards (readChineseForIndex).
        tesseract::TessBaseAPI *api = engine(engines, QStringLiteral("eng"), error);
        return api ? readLine(api, line, block, stop) : Reading{};
    }
    tesseract::TessBaseAPI *primary = engine(engines, QString::fromLatin1(primaryLanguages), error);
    if (!primary)
        return {};
    Reading best = readLine(primary, line, block, stop);
    // With English leading, a Chinese character that looks like a Latin
    // sign is taken for it (共 → "#"): a line with Chinese in it is read
    // again with Simplified Chinese leading, which wins unless clearly less
    // sure.
    if (best.ok && hasScript(best.text, isHan)) {
        takeLoadedChinese(engines);
        if (tesseract::TessBaseAPI *chinese = engine(engines, QString::fromLatin1(chineseLanguages), error)) {
            const Reading again = readLine(chinese, line, block, stop);
            if (again.ok && again.confidence + otherMargin >= best.confidence)
                best = again;
        }
    }
    if (!best.ok || best.confidence >= sureConfidence)
        return best;
    // A sure reading of Latin text is final; an unsure one with Han
    // characters may be Traditional Chinese or Japanese kanji; a poor one may
    // be any script, or Chinese that the English model claimed ("截图已保存"
    // read as "SACRE"), unless its letters have Latin's width.
    QStringList others;
    if (best.confidence < foreignConfidence && (block || !readAsLatin(best.text, box)))
        others = QStringList{QStringLiteral("chi_sim")} + otherLanguages();
    else if (hasScript(best.text, isHan))
        others = {QStringLiteral("chi_tra"), QStringLiteral("jpn")};
    if (others.isEmpty())
        return best;
    // Few lines come this far: the lanes share one set of these engines
    // rather than each loading every model again.
    const std::lock_guard<std::mutex> lock(m_othersMutex);
    // The languages read the line side by side, each on its own engine:
    // the line costs the slowest reading rather than all of them, and a cold
    // start loads the models side by side too.
    struct Other {
        QString languages;
        tesseract::TessBaseAPI *api = nullptr;
        std::unique_ptr<tesseract::TessBaseAPI> loaded;
        Reading reading;
    };
    std::vector<Other> readings(size_t(others.size()));
    for (qsizetype k = 0; k < others.size(); ++k) {
        readings[size_t(k)].languages = others[k];
        if (const auto it = m_others.find(others[k]); it != m_others.end())
            readings[size_t(k)].api = it->second.get();
    }
    auto readOne = [&line, block, &stop](Other &o) {
        if (!o.api) {
            o.loaded = makeEngine(o.languages);
            o.api = o.loaded.get();
        }
        if (o.api && !stop())
            o.reading = readLine(o.api, line, block, stop);
    };
    std::vector<std::thread> threads;
    for (size_t k = 1; k < readings.size(); ++k)
        threads.emplace_back([&readOne, &o = readings[k]] {
            limitOpenMPThreadsOnThisThread();
            readOne(o);
        });
    readOne(readings.front());
    for (std::thread &t : threads)
        t.join();
    for (Other &o : readings)
        if (o.loaded)
            m_others[o.languages] = std::move(o.loaded);

    // Each reading counts only when it shows its own script and is clearly
    // surer than the one before. Traditional must be far surer: the
    // Traditional model reads Simplified text as its traditional forms with
    // nearly the same confidence (测试 → 測試), while Simplified reads real
    // Traditional text poorly (20 to 40 points below).
    for (const Other &o : readings) {
        const Reading &other = o.reading;
        const bool traditional = o.languages == QLatin1String("chi_tra");
        // Simplified Chinese comes first: against a poor reading it needs no
        // margin, only its script.
        const float margin = traditional ? traditionalMargin
                           : o.languages == QLatin1String("chi_sim") ? 0 : otherMargin;
        if (!other.ok || other.confidence < best.confidence + margin)
            continue;
        const bool shows = o.languages == QLatin1String("jpn")   ? hasScript(other.text, isKana)
                         : o.languages == QLatin1String("kor")   ? hasScript(other.text, isHangul)
                         : traditional                           ? hasTraditionalOnlyForms(other.text)
                                                                 : hasScript(other.text, isHan);
        if (shows)
            best = other;
    }
    return best;
}

TextRecognition ScreenReader::read(const QImage &source, const std::function<bool()> &stop, int lanes)
{
    TextRecognition result;
    if (m_failed) {
        result.error = m_failure;
        return result;
    }
    QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
    // Tesseract reads dark text on a light page; dark interfaces are the
    // other way round.
    if (TextRecognizer::isMostlyDark(gray))
        gray.invertPixels();
    // Specks (a cursor, the corner of an icon) are no text, and Tesseract
    // reports on its terminal about images that small.
    QList<QRect> boxes = TextLayout::lines(gray);
    boxes.removeIf([](const QRect &r) { return r.height() < minimumTextPixels || r.width() < 3; });
    QList<int> heights;
    for (const QRect &r : boxes)
        heights << r.height();
    std::sort(heights.begin(), heights.end());
    const int typical = heights.isEmpty() ? 0 : heights.at(heights.size() / 2);

    // A lane pays for its own engine: worth it only with a few lines each.
    constexpr int linesPerLane = 4;
    lanes = std::clamp(int(boxes.size()) / linesPerLane, 1, std::max(1, lanes));
    if (int(m_lanes.size()) < lanes)
        m_lanes.resize(size_t(lanes));

    std::vector<Reading> readings(size_t(boxes.size()));
    std::vector<QString> errors(static_cast<size_t>(lanes));
    // The longest lines first: a long line left for last would keep one lane
    // busy while the others have nothing left to read.
    std::vector<int> order(size_t(boxes.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&boxes](int a, int b) {
        return qint64(boxes[a].width()) * boxes[a].height() > qint64(boxes[b].width()) * boxes[b].height();
    });
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto work = [&](int lane) {
        for (int n = next++; n < boxes.size() && !failed && !stop(); n = next++) {
            const int i = order[size_t(n)];
            const QRect &box = boxes[i];
            const bool block = isBlock(box, typical);
            readings[size_t(i)] = bestReading(m_lanes[size_t(lane)], lineImage(gray, box, typical), box.size(),
                                              block, stop, &errors[size_t(lane)]);
            if (!errors[size_t(lane)].isEmpty())
                failed = true;
        }
    };
    if (!boxes.isEmpty())
        loadFirstPass(m_lanes[0]);
    std::vector<std::thread> helpers;
    for (int lane = 1; lane < lanes; ++lane)
        helpers.emplace_back([&work, lane] {
            // Each lane is one core's worth: Tesseract's own parallel regions
            // would only fight the other lanes for it.
            limitOpenMPThreadsOnThisThread();
            work(lane);
        });
    work(0);
    for (std::thread &t : helpers)
        t.join();
    if (!m_lanes.empty())
        takeLoadedChinese(m_lanes.front());
    if (m_purpose == Purpose::index && !failed && !stop())
        readChineseForIndex(gray, boxes, typical, readings, stop, &errors.front());

    for (const QString &e : errors) {
        if (!e.isEmpty()) {
            // Missing language data does not come back by itself: say so at
            // once on later requests instead of trying again.
            m_failed = true;
            m_failure = result.error = e;
            return result;
        }
    }
    if (stop()) {
        result.cancelled = true;
        return result;
    }
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        for (const QString &text : readings[size_t(i)].text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result.lines << RecognizedLine{fitPunctuation(text), boxes[i], readings[size_t(i)].confidence};
    }
    result.ok = true;
    return result;
}

void ScreenReader::readChineseForIndex(const QImage &gray, const QList<QRect> &boxes, int typical,
                                       std::vector<Reading> &readings, const std::function<bool()> &stop,
                                       QString *error)
{
    std::vector<qsizetype> chinese;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const Reading &r = readings[size_t(i)];
        if (!r.ok || r.confidence < foreignConfidence || isBlock(boxes[i], typical)
            || !readAsLatin(r.text, boxes[i].size()))
            chinese.push_back(i);
    }
    if (chinese.empty())
        return;
    // One model in memory at a time: the English one goes before the
    // Chinese one loads.
    unload();
    tesseract::TessBaseAPI::ClearPersistentCache();
    MemoryRelease::releaseFreedMemory();
    m_lanes.resize(1);
    tesseract::TessBaseAPI *api = engine(m_lanes.front(), QStringLiteral("chi_sim"), error);
    if (!api)
        return;
    for (const qsizetype i : chinese) {
        if (stop())
            return;
        const Reading again = readLine(api, lineImage(gray, boxes[i], typical), isBlock(boxes[i], typical), stop);
        Reading &first = readings[size_t(i)];
        // Chinese wherever it shows, unless clearly less sure (a terminal's
        // "#41" is no 机1); else the clearly surer of the two.
        if (again.ok && (hasScript(again.text, isHan) ? again.confidence + otherMargin >= first.confidence
                                                      : again.confidence > first.confidence + otherMargin))
            first = again;
    }
}

void ScreenReader::unload()
{
    if (!m_lanes.empty())
        takeLoadedChinese(m_lanes.front());
    for (Engines &engines : m_lanes)
        for (auto &[languages, api] : engines)
            api->End();
    m_lanes.clear();
    for (auto &[languages, api] : m_others)
        api->End();
    m_others.clear();
}

} // namespace ocr
