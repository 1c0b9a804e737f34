// The history index's reading in its helper process: the image goes over a
// pipe in raw gray, the text comes back, bad input is refused.
#include "ocr/IndexReader.h"
#include "support/ScreenTextImages.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::optional<QString> readWithHelper(const QImage &image, const QString &path)
{
    auto &index = ocr::IndexReader::shared();
    index.setHelperPath(QStringLiteral(OCR_INDEX_HELPER));
    EXPECT_TRUE(index.usesHelper());
    bool done = false;
    std::optional<QString> out;
    QObject context;
    index.recognize(image, path, &context, [&](std::optional<QString> text) {
        done = true;
        out = std::move(text);
    });
    // The helper runs at the lowest priority: give a loaded machine time.
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 170000));
    return out;
}

TEST(IndexReader, GrayFormRoundTripsAndRefusesBadInput)
{
    QImage image(7, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.scanLine(y)[x] = uchar(y * 40 + x);
    const QByteArray encoded = ocr::IndexReader::encodeGray(image);
    EXPECT_TRUE(encoded.startsWith("7 3\n"));
    EXPECT_EQ(ocr::IndexReader::decodeGray(encoded), image);
    for (const QByteArray &bad : {QByteArray("7 3\nshort"), QByteArray("7x3\n"), QByteArray("-7 3\n"),
                                  QByteArray("70000 70000\n"), QByteArray()})
        EXPECT_TRUE(ocr::IndexReader::decodeGray(bad).isNull()) << bad.constData();
}

TEST(IndexReader, TheHelperReadsAnImageAndAFileAndNamesNoImage)
{
    const screentext::Sample s = screentext::sidebar(14);
    EXPECT_EQ(readWithHelper(s.image, QString()), s.lines.join(QLatin1Char(' ')));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("capture.png"));
    ASSERT_TRUE(s.image.save(png));
    EXPECT_EQ(readWithHelper(QImage(), png), s.lines.join(QLatin1Char(' ')));

    // A recording, or a file gone: nothing, so the next start tries again.
    const QString notImage = dir.filePath(QStringLiteral("clip.mp4"));
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    EXPECT_EQ(readWithHelper(QImage(), notImage), std::nullopt);
}

// English reads first and Simplified Chinese only the lines English cannot:
// a Chinese line comes back in Chinese (and simplified), an English line
// keeps its spaces and signs ("#41" is no 机1).
TEST(IndexReader, TheHelperReadsChineseLinesInChineseAndEnglishLinesInEnglish)
{
    const QStringList lines{
        QStringLiteral("测试开始：共 12 个用例"),
        QStringLiteral("1/3 Test #41: ocr_service_test .......... Passed 2.31 sec"),
        QStringLiteral("测试全部通过"),
        QStringLiteral("Check for updates weekly"),
    };
    const QImage img = screentext::monoTextImage(lines, 14, QColor(0xFA, 0xFA, 0xFA), QColor(0x24, 0x29, 0x2E));
    QStringList expected;
    for (const QString &l : lines)
        expected << l.simplified();
    EXPECT_EQ(readWithHelper(img, QString()).value_or(QString()).toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

// Whether this process has a child running (the helper).
bool helperRunning()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ...": the name may hold spaces, not ')'.
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1] == self.toLatin1())
                return true;
        }
    }
    return false;
}

// A save made while the app still holds a capture's surfaces waits, with no
// helper running, and is read once the hold ends.
TEST(IndexReader, AHeldSaveIsReadOnlyOnceTheHoldEnds)
{
    auto &index = ocr::IndexReader::shared();
    index.setHelperPath(QStringLiteral(OCR_INDEX_HELPER));
    const screentext::Sample s = screentext::sidebar(14);
    index.setHeld(true);
    std::optional<QString> out;
    bool done = false;
    QObject context;
    index.recognize(s.image, QString(), &context, [&](std::optional<QString> text) {
        done = true;
        out = std::move(text);
    });
    bool ranWhileHeld = false;
    testsupport::waitUntil([&] { return (ranWhileHeld = ranWhileHeld || done || helperRunning()); }, 2000);
    EXPECT_FALSE(ranWhileHeld);
    index.setHeld(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 170000));
    EXPECT_EQ(out, s.lines.join(QLatin1Char(' ')));
}

// The Chinese model's adaptive templates (26 MB nobody reads) stay out of
// the helper only while Tesseract binds to the helper's own stand-in for the
// function that fills them; a link option dropped would bring them back
// without a sound. And the reading is still right without them.
TEST(IndexReader, TheHelperLeavesTheChineseModelsTemplatesOut)
{
    const QStringList lines{QStringLiteral("通用设置与测试耗时")};
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("capture.png"));
    ASSERT_TRUE(screentext::monoTextImage(lines, 16, Qt::white, Qt::black).save(png));
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("bindings"));
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(OCR_INDEX_HELPER), {png});
    ASSERT_TRUE(helper.waitForFinished(170000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(helper.readAllStandardOutput()).toStdString(), lines.first().toStdString());
    const QString bindings = QString::fromLocal8Bit(helper.readAllStandardError());
    const QRegularExpression toOurs(
        QStringLiteral(R"(binding file \S*libtesseract\S* \[0\] to \S*quorvel-ocr-index \[0\]: )"
                       R"(normal symbol `_ZN9tesseract15AddAdaptedClass)"));
    EXPECT_TRUE(bindings.contains(toOurs)) << "Tesseract keeps its own adaptive templates";
}

} // namespace
