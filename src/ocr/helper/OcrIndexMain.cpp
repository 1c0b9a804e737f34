// quorvel-ocr-index: reads the text of one capture for the history's search
// index and exits (ocr/IndexReader.h). The image comes as a file path, or
// as "-" with the raw gray form on standard input; the text goes to standard
// output, the lines joined by spaces.
#include "ocr/IndexReader.h"
#include "ocr/ScreenReader.h"
#include "ocr/TextRecognizer.h"
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    // Nobody waits for the index: everything else goes first. (Not
    // SCHED_IDLE: on a busy machine that starves the helper for minutes.)
    setpriority(PRIO_PROCESS, 0, 19);

    // As the app does: few arenas, and large blocks given back when freed.
    MemoryRelease::configureAllocator();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quorvel-ocr-index <image file> | -\n", stderr);
        return 64;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    QImage image;
    if (source == QLatin1String("-")) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            image = ocr::IndexReader::decodeGray(in.readAll());
    } else if (QFileInfo(source).isFile()) {
        QImageReader reader(source);
        reader.setAllocationLimit(ocr::TextRecognizer::imageAllocationLimitMB);
        reader.read(&image);
        // Only the gray form is read: the colour one would hold four times
        // its memory for as long as the reading takes.
        image = image.convertToFormat(QImage::Format_Grayscale8);
    }
    if (image.isNull())
        return ocr::IndexReader::notAnImage;
    if (image.width() < 2 || image.height() < 2)
        return ocr::IndexReader::readOk; // nothing to read is not a failure
    ocr::ScreenReader reader(ocr::ScreenReader::Purpose::index);
    const ocr::TextRecognition result = reader.read(image, [] { return false; });
    if (!result.ok) {
        std::fputs(result.error.toUtf8().constData(), stderr);
        return ocr::IndexReader::engineFailed;
    }
    const QByteArray text = result.joinedText().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return ocr::IndexReader::readOk;
}
