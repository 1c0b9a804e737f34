#pragma once
// Shared by the recording tests: running the ffmpeg tools and reading GIF bytes.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace recordingtest {

// Runs a program to its end (60 s at most); its standard output, or a null
// array when it failed.
inline QByteArray run(const QString &program, const QStringList &args, QString *errorText = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (errorText)
            *errorText = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

// What a GIF's bytes say about looping and timing.
struct GifFacts {
    bool valid = false;
    int width = 0, height = 0;
    std::optional<int> loopCount; // NETSCAPE2.0 block
    std::vector<int> delays;      // centiseconds, one per graphic control extension
    int images = 0;
};

inline GifFacts readGif(const QByteArray &b)
{
    GifFacts facts;
    auto u8 = [&](qsizetype i) { return i < b.size() ? int(uchar(b[i])) : -1; };
    auto u16 = [&](qsizetype i) { return u8(i) | (u8(i + 1) << 8); };
    if (!b.startsWith("GIF89a") && !b.startsWith("GIF87a"))
        return facts;
    facts.width = u16(6);
    facts.height = u16(8);
    qsizetype i = 13;
    if (u8(10) & 0x80)
        i += 3 * (1 << ((u8(10) & 7) + 1));
    auto skipSubBlocks = [&](qsizetype at) {
        while (at < b.size() && u8(at) > 0)
            at += u8(at) + 1;
        return at + 1;
    };
    while (i < b.size()) {
        const int kind = u8(i);
        if (kind == 0x3B) {
            facts.valid = true;
            break;
        }
        if (kind == 0x21) {
            const int label = u8(i + 1);
            if (label == 0xF9)
                facts.delays.push_back(u16(i + 4));
            if (label == 0xFF && b.mid(i + 3, 11) == "NETSCAPE2.0")
                facts.loopCount = u16(i + 16);
            i = skipSubBlocks(i + 2);
        } else if (kind == 0x2C) {
            ++facts.images;
            const int flags = u8(i + 9);
            i += 10;
            if (flags & 0x80)
                i += 3 * (1 << ((flags & 7) + 1));
            i = skipSubBlocks(i + 1); // LZW minimum code size, then the data
        } else {
            break;
        }
    }
    return facts;
}

} // namespace recordingtest
