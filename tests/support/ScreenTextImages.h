#pragma once
// Screen-like images with known text, drawn with Qt: a terminal in a
// monospace font (dark or light), a column of settings labels, a sidebar
// beside its content, and one line in each of the five scripts. Shared by the
// text recognition tests and bench/ocr. `lines` is the text in the reading
// order the recogniser gives: region by region, each top to bottom.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace screentext {

struct Sample {
    QString name;
    QImage image;
    QStringList lines;
};

inline const QString &monoFamily()
{
    static const QString f = QStringLiteral("Noto Sans Mono CJK SC");
    return f;
}
inline const QString &uiFamily()
{
    static const QString f = QStringLiteral("Noto Sans CJK SC");
    return f;
}

// What a terminal shows: commands, listings, a compiler's complaint, and a
// test run reported in Chinese.
inline QStringList terminalText()
{
    return {
        QStringLiteral("user@host:~/src/quorvel$ git status --short"),
        QStringLiteral(" M src/ocr/TextRecognizer.cpp"),
        QStringLiteral("?? bench/ocr/screen-samples/"),
        QStringLiteral("user@host:~/src/quorvel$ ls -l ~/Pictures"),
        QStringLiteral("total 2048"),
        QStringLiteral("-rw-r--r-- 1 user user 183402 Dec 16 09:12 capture-0001.png"),
        QStringLiteral("-rw-r--r-- 1 user user  92811 Dec 16 09:40 capture-0002.png"),
        QStringLiteral("drwxr-xr-x 2 user user   4096 Dec 15 18:03 recordings"),
        QStringLiteral("user@host:~/src/quorvel$ grep -rn lazy src/app | head -3"),
        QStringLiteral("src/app/AppState.cpp:88: // the lazy start keeps the tray quick"),
        QStringLiteral("src/app/Tray.cpp:17: the quick brown fox jumps over the lazy dog"),
        QStringLiteral("user@host:~/src/quorvel$ ctest -R ocr --output-on-failure"),
        QStringLiteral("测试开始：共 12 个用例"),
        QStringLiteral("1/3 Test #41: ocr_service_test ..........   Passed    2.31 sec"),
        QStringLiteral("2/3 Test #42: ocr_panel_test ............   Passed    0.87 sec"),
        QStringLiteral("3/3 Test #43: ocr_layout_test ...........   Passed    0.12 sec"),
        QStringLiteral("100% tests passed, 0 tests failed out of 3"),
        QStringLiteral("测试全部通过，耗时 3.30 秒"),
        QStringLiteral("user@host:~/src/quorvel$ make -j4 2>&1 | tail -2"),
        QStringLiteral("src/ocr/ScreenReader.cpp:131:24: error: expected ';' after return statement in function readLine of class"),
        QStringLiteral("    return value"),
        QStringLiteral("user@host:~/src/quorvel$ python3 -c 'print(2 ** 10)'"),
        QStringLiteral("1024"),
        QStringLiteral("user@host:~/src/quorvel$ df -h /home"),
        QStringLiteral("Filesystem      Size  Used Avail Use% Mounted on"),
        QStringLiteral("/dev/nvme0n1p2  468G  201G  244G  46% /home"),
        QStringLiteral("user@host:~/src/quorvel$ echo \"截图已保存\""),
        QStringLiteral("截图已保存"),
    };
}

// Lines drawn one under another at `pitch`, starting at `origin`, with one
// font; returns nothing, draws on `p`.
inline void drawLines(QPainter &p, const QFont &font, QPoint origin, int pitch, const QStringList &lines)
{
    p.setFont(font);
    const QFontMetrics m(font);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(origin.x(), origin.y() + pitch * i + m.ascent(), lines[i]);
}

// `lines` as a terminal shows them: its monospace font at `px`, `ink` on
// `background`, a line every 1.4 `px`, as wide as the longest line with a
// margin of one `px` either side.
inline QImage monoTextImage(const QStringList &lines, int px, const QColor &background, const QColor &ink)
{
    QFont font(monoFamily());
    font.setPixelSize(px);
    font.setStyleHint(QFont::Monospace);
    const QFontMetrics m(font);
    int width = 0;
    for (const QString &l : lines)
        width = std::max(width, m.horizontalAdvance(l));
    const int pitch = int(px * 1.4);
    QImage img(width + 2 * px, pitch * int(lines.size()) + px, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setPen(ink);
    drawLines(p, font, QPoint(px, px / 2), pitch, lines);
    p.end();
    return img;
}

// The first `count` terminal lines at `px`, light text on a dark terminal or
// the other way round; 28 lines at 14 px is a terminal window of about
// 815×550.
inline Sample terminal(int px, bool dark, int count = 28)
{
    QStringList lines = terminalText().mid(0, count);
    const QImage img = dark ? monoTextImage(lines, px, QColor(0x1E, 0x1E, 0x2E), QColor(0xCD, 0xD6, 0xF4))
                            : monoTextImage(lines, px, QColor(0xFA, 0xFA, 0xFA), QColor(0x24, 0x29, 0x2E));
    // The recogniser trims the leading blanks of " M src/..." as a terminal's
    // copy would not; the comparison is of the words.
    for (QString &l : lines)
        l = l.simplified();
    return {QStringLiteral("terminal-%1-%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(px),
            img, lines};
}

// A settings page's column of labels on a light grey window.
inline Sample uiLabels(int px)
{
    const QStringList lines{
        QStringLiteral("通用设置"),
        QStringLiteral("开机时自动启动"),
        QStringLiteral("Launch at login"),
        QStringLiteral("在菜单栏显示图标"),
        QStringLiteral("截图保存位置：~/Pictures/Quorvel"),
        QStringLiteral("截图后复制到剪贴板"),
        QStringLiteral("Show a preview after each capture"),
        QStringLiteral("文字识别语言：简体中文、English"),
    };
    QFont font(uiFamily());
    font.setPixelSize(px);
    const QFontMetrics m(font);
    int width = 0;
    for (const QString &l : lines)
        width = std::max(width, m.horizontalAdvance(l));
    const int pitch = px * 2;
    QImage img(width + 4 * px, pitch * int(lines.size()) + px, QImage::Format_RGB32);
    img.fill(QColor(0xF3, 0xF3, 0xF5));
    QPainter p(&img);
    p.setPen(QColor(0x1D, 0x1D, 0x1F));
    drawLines(p, font, QPoint(2 * px, px / 2 + px / 2), pitch, lines);
    return {QStringLiteral("ui-labels-%1").arg(px), img, lines};
}

// A settings window: the sections in a sidebar, a divider, and the page of
// the first section beside it.
inline Sample sidebar(int px)
{
    const QStringList side{QStringLiteral("通用设置"), QStringLiteral("截图"), QStringLiteral("录屏"),
                           QStringLiteral("快捷键"), QStringLiteral("文字识别")};
    const QStringList content{QStringLiteral("Launch at login"), QStringLiteral("开机时自动启动"),
                              QStringLiteral("Show menu bar icon"), QStringLiteral("截图后播放提示音"),
                              QStringLiteral("Check for updates weekly"), QStringLiteral("保存格式 PNG")};
    QFont font(uiFamily());
    font.setPixelSize(px);
    const QFontMetrics m(font);
    int contentWidth = 0;
    for (const QString &l : content)
        contentWidth = std::max(contentWidth, m.horizontalAdvance(l));
    const int sideWidth = px * 12, pitch = px * 2 + px / 2;
    QImage img(sideWidth + contentWidth + 4 * px, pitch * int(content.size()) + 2 * px, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, sideWidth, img.height(), QColor(0xEE, 0xEE, 0xF0));
    p.setPen(QColor(0xB0, 0xB0, 0xB4));
    p.drawLine(sideWidth, 0, sideWidth, img.height());
    p.setPen(QColor(0x1D, 0x1D, 0x1F));
    // The rows line up across the divider, as in a real window.
    drawLines(p, font, QPoint(px, px), pitch, side);
    drawLines(p, font, QPoint(sideWidth + 2 * px, px), pitch, content);
    return {QStringLiteral("sidebar-%1").arg(px), img, side + content};
}

// One line per script, each in its own font, as a page mixing them shows.
inline Sample fiveScripts(int px)
{
    struct Line {
        const char *family;
        QString text;
    };
    const std::vector<Line> lines{
        {"Noto Sans CJK SC", QStringLiteral("屏幕截图与文字识别测试")},
        {"Noto Sans CJK TC", QStringLiteral("電腦軟體設計與開發")},
        {"Noto Sans CJK JP", QStringLiteral("スクリーンショットを撮る")},
        {"Noto Sans CJK KR", QStringLiteral("화면 캡처 도구입니다")},
        {"Noto Sans CJK SC", QStringLiteral("Select an area and read the text inside it")},
        {"Noto Sans CJK SC", QStringLiteral("每个用户的设置都保存在本机")},
    };
    int width = 0;
    for (const Line &l : lines) {
        QFont f(QString::fromLatin1(l.family));
        f.setPixelSize(px);
        width = std::max(width, QFontMetrics(f).horizontalAdvance(l.text));
    }
    const int pitch = px * 2;
    QImage img(width + 2 * px, pitch * int(lines.size()) + px, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QStringList truth;
    for (size_t i = 0; i < lines.size(); ++i) {
        QFont f(QString::fromLatin1(lines[i].family));
        f.setPixelSize(px);
        drawLines(p, f, QPoint(px, px / 2 + pitch * int(i)), pitch, {lines[i].text});
        truth << lines[i].text;
    }
    return {QStringLiteral("five-scripts-%1").arg(px), img, truth};
}

// Whitespace is left out of the comparison: recognisers read spaces between
// CJK characters differently, and no kind of space changes the text.
inline double characterErrorRate(const QString &truth, const QString &read)
{
    auto chars = [](const QString &t) {
        std::vector<uint> out;
        for (uint c : t.toUcs4())
            if (!QChar::isSpace(c))
                out.push_back(c);
        return out;
    };
    const std::vector<uint> a = chars(truth), b = chars(read);
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return a.empty() ? 0 : 100.0 * prev[b.size()] / double(a.size());
}

} // namespace screentext
