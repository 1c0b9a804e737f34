// Reading the PRIMARY selection on the test X server: the owner's text and
// time stamp, a hung owner that answers nothing (the read gives up, the
// event loop runs on meanwhile), and a selection kept by its owner since
// the last translation counting as nothing selected.
#include "ocr/SelectionTranslation.h"
#include "platform/PrimarySelection.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

// Owns PRIMARY on a connection of its own and never reads its events, so
// every request for the selection goes unanswered.
struct HungOwner {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    HungOwner()
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    }
    ~HungOwner() { xcb_disconnect(c); }
};

// The read on a worker thread while this one serves events: our own
// clipboard (Qt) answers requests only from the event loop.
PrimarySelectionRead readOffThread()
{
    PrimarySelectionRead read;
    std::atomic<bool> done = false;
    QThread *worker = QThread::create([&] {
        read = readPrimarySelection();
        done = true;
    });
    worker->start();
    testsupport::waitUntil([&] { return done.load(); }, 15000);
    worker->wait();
    delete worker;
    return read;
}

// Owns PRIMARY with the given text through xclip until destroyed.
struct XclipOwner {
    QProcess xclip;
    explicit XclipOwner(const QByteArray &text)
    {
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
        xclip.waitForStarted(5000);
        xclip.write(text);
        xclip.closeWriteChannel();
        testsupport::waitUntil([&] { return readOffThread().text == QString::fromUtf8(text); }, 20000);
    }
    ~XclipOwner()
    {
        xclip.kill();
        xclip.waitForFinished(2000);
    }
};

struct Outcomes {
    QStringList shown;
    int toasts = 0;
    SelectionTranslation translation{[] { return readPrimarySelection(); },
                                     [this](const QString &text) { shown << text; },
                                     [this](const QString &, const QString &) { ++toasts; }};
    // Translates once and waits for the outcome.
    void translateAndWait()
    {
        const int before = shown.size() + toasts;
        translation.translate();
        testsupport::waitUntil([&] { return shown.size() + toasts > before; }, 15000);
    }
};

TEST(SelectionReadX11, AHungOwnerNeitherBlocksTheEventLoopNorCountsAsText)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    HungOwner owner;
    Outcomes outcomes;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    outcomes.translateAndWait();
    EXPECT_EQ(outcomes.toasts, 1);
    EXPECT_TRUE(outcomes.shown.isEmpty());
    // The read waited about two seconds for the owner; the loop ran all along.
    EXPECT_GT(ticks, 20);
}

TEST(SelectionReadX11, OwnersTextTimeStampAndStaleSelections)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    Outcomes outcomes;
    {
        // Qt answers the TIMESTAMP target: the same owner and time stamp again is stale.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ours \n"), QClipboard::Selection);
        const PrimarySelectionRead read = readOffThread();
        EXPECT_EQ(read.text, QStringLiteral("  ours \n"));
        EXPECT_NE(read.owner, 0u);
        EXPECT_TRUE(read.timestamp.has_value());
        outcomes.translateAndWait();
        outcomes.translateAndWait();
        EXPECT_EQ(outcomes.shown, QStringList{QStringLiteral("ours")});
        EXPECT_EQ(outcomes.toasts, 1);
    }
    {
        // Another owner with new text is a new selection; a large one arrives whole.
        const QByteArray big = QByteArray("word ").repeated(200000);
        XclipOwner xclip(big);
        const PrimarySelectionRead read = readOffThread();
        EXPECT_EQ(read.text.value_or(QString()).size(), big.size());
        outcomes.translateAndWait();
        ASSERT_EQ(outcomes.shown.size(), 2);
        EXPECT_EQ(outcomes.shown.last(), QString::fromLatin1(big).trimmed());
        outcomes.translateAndWait();
        EXPECT_EQ(outcomes.toasts, 2);
    }
}

} // namespace
