// The history page over 200 real files: how long until the page first paints,
// until the thumbnails in view have arrived, and until all 200 have, and the
// peak memory. Prints figures; asserts nothing.
//   QT_QPA_PLATFORM=offscreen build/bench/settings/settings_bench [folder]
// The files are written once into the folder (a fresh temporary one by default).
#include "capture/HistoryStore.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "settings/HistoryGridView.h"
#include "settings/HistorySettingsPage.h"
#include "settings/HistoryThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>

namespace {

// A capture-like image: bands of colour and some text, so encoders do real work.
QImage sample(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 60, 240));
    QPainter p(&image);
    for (int y = 0; y < h; y += 160) {
        p.fillRect(40, y + 20, w - 80, 100, QColor::fromHsv((seed * 11 + y) % 360, 120, 200));
        p.drawText(60, y + 70, QStringLiteral("Quorvel bench %1 / %2").arg(seed).arg(y));
    }
    return image;
}

double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    UserDefaults defaults(folder + QStringLiteral("/defaults.json"));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    HistoryStore store(folder + QStringLiteral("/history.json"),
                       [](const QImage &, const QString &, QObject *, std::function<void(std::optional<QString>)> done) {
                           done(QString());
                       });

    // 200 entries: screen-sized PNGs, tall scroll captures, camera-sized JPEGs.
    QElapsedTimer writing;
    writing.start();
    QList<HistoryEntry> entries;
    for (int i = 0; i < 200; ++i) {
        const bool tall = i % 5 == 1, jpeg = i % 5 == 3;
        const QSize size = tall ? QSize(1200, 12000) : jpeg ? QSize(4032, 3024) : QSize(1920, 1080);
        const QString path = QStringLiteral("%1/capture-%2.%3").arg(folder).arg(i, 3, 10, QLatin1Char('0'))
                                 .arg(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
        const QImage image = QFile::exists(path) ? QImage() : sample(size.width(), size.height(), i);
        if (!image.isNull())
            image.save(path, jpeg ? "JPEG" : "PNG", jpeg ? 85 : -1);
        HistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.filePath = path;
        entry.capturedAt = QDateTime::currentDateTime().addSecs(-600 * i);
        entry.kind = tall ? HistoryKind::scrolling : HistoryKind::plain;
        entry.fileSize = QFileInfo(path).size();
        entry.pixelWidth = size.width();
        entry.pixelHeight = size.height();
        entry.ocrText = QStringLiteral(" ");
        entries << entry;
    }
    store.setEntries(entries);
    std::printf("files ready in %.1f s (%s)\n", writing.elapsed() / 1000.0, qPrintable(folder));

    SettingsContext context;
    context.settings = &settings;
    context.historyStore = &store;
    PaintWatch watch;

    // The running app has drawn text and controls before the page opens; a
    // first page over an empty history loads fonts and styles the same way.
    QElapsedTimer cold;
    cold.start();
    {
        HistoryStore empty(folder + QStringLiteral("/empty.json"),
                           [](const QImage &, const QString &, QObject *, std::function<void(std::optional<QString>)> done) {
                               done(QString());
                           });
        SettingsContext warm;
        warm.settings = &settings;
        warm.historyStore = &empty;
        HistorySettingsPage first(warm);
        first.resize(920, 640);
        first.show();
        QCoreApplication::processEvents();
    }
    std::printf("first page of the process (fonts, styles): %.1f ms\n", cold.nsecsElapsed() / 1e6);

    QElapsedTimer clock;
    clock.start();
    HistorySettingsPage page(context);
    const double built = clock.nsecsElapsed() / 1e6;
    page.resize(920, 640);
    page.grid()->viewport()->installEventFilter(&watch);
    page.show();
    waitFor([&] { return watch.painted; }, 10000);
    const double firstPaint = clock.nsecsElapsed() / 1e6;

    const int inView = int(page.grid()->pathsInView().size());
    waitFor([&] { return page.thumbnails().decodedCount() >= inView; }, 120000);
    const double visible = clock.nsecsElapsed() / 1e6;

    // Scroll to the end, a page at a time, as a user flicking through would.
    QScrollBar *bar = page.grid()->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        waitFor([&] { return page.thumbnails().pendingJobs() == 0; }, 120000);
    }
    const int decoded = page.thumbnails().decodedCount();
    const double all = clock.nsecsElapsed() / 1e6;

    std::printf("entries: %d, cards in the first view: %d\n", int(store.entries().size()), inView);
    std::printf("build to first paint: %.1f ms (target < 100 ms; the page's construction %.1f ms of it)\n", firstPaint,
                built);
    std::printf("visible thumbnails: %.1f ms\n", visible);
    std::printf("all thumbnails (%d decoded while scrolling through): %.1f ms\n", decoded, all);
    std::printf("peak RSS: %.1f MB\n", peakRssMB());
    return 0;
}
