// The built app on the test desktop: the selected-text hot key shows the
// PRIMARY selection, trimmed, in the result panel and leaves the clipboard
// alone; an empty selection gives the toast; the translation self-tests
// print their lines.
#include "support/AppProcess.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Owns an X selection with the given text until destroyed (xclip in the
// foreground, so it goes with this object).
struct SelectionOwner {
    QProcess xclip;
    SelectionOwner(const QString &selection, const QByteArray &text)
    {
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection});
        xclip.waitForStarted(5000);
        xclip.write(text);
        xclip.closeWriteChannel();
        testsupport::waitUntil([&] { return readSelection(selection) == QString::fromUtf8(text); }, 5000);
    }
    ~SelectionOwner()
    {
        xclip.kill();
        xclip.waitForFinished(2000);
    }
    static QString readSelection(const QString &selection)
    {
        return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-o")});
    }
};

// Presses the selected-text hot key (the default Super+Alt+D) until the app has taken it.
bool pressTranslateSelection(const testsupport::AppProcess &app, int already)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+alt+d")});
        if (testsupport::waitUntil([&] { return app.log().count(QStringLiteral("Hotkey triggered: translateSelection")) > already; }, 3000))
            return true;
    }
    return false;
}

} // namespace

TEST(SelectionTranslationX11, HotKeyShowsTheTrimmedPrimarySelectionAndLeavesTheClipboard)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    SelectionOwner clipboard(QStringLiteral("clipboard"), "clipboard before");
    testsupport::AppProcess app;
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Hotkey"))) << app.log().toStdString();
    QThread::msleep(500);
    {
        SelectionOwner primary(QStringLiteral("primary"), "  \n selected words here \n ");
        ASSERT_TRUE(pressTranslateSelection(app, 0)) << app.log().toStdString();
        ASSERT_TRUE(app.waitForLog(QStringLiteral("Selection translated, 19 chars"))) << app.log().toStdString();
        EXPECT_TRUE(app.waitForLog(QStringLiteral("AI result panel presented")));
    }
    EXPECT_EQ(SelectionOwner::readSelection(QStringLiteral("clipboard")), QStringLiteral("clipboard before"));

    {
        SelectionOwner blank(QStringLiteral("primary"), " \n\t ");
        ASSERT_TRUE(pressTranslateSelection(app, 1)) << app.log().toStdString();
        EXPECT_TRUE(app.waitForLog(QStringLiteral("Selection translation: no selected text"))) << app.log().toStdString();
        EXPECT_EQ(app.log().count(QStringLiteral("AI result panel presented")), 1);
    }
    EXPECT_EQ(SelectionOwner::readSelection(QStringLiteral("clipboard")), QStringLiteral("clipboard before"));
    EXPECT_FALSE(app.log().contains(QStringLiteral("selected words here")));
}

TEST(SelectionTranslationX11, TranslationSelfTestsPrintTheirLines)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    {
        testsupport::AppProcess app({{QStringLiteral("QUORVEL_SELTRANS_TEST"), QString()}});
        const QString err = app.finish(60000);
        EXPECT_EQ(app.process().exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("SELTRANS: ocrText=Hello world, this is… recognizing=false panel=true autoTranslate=true")))
            << err.toStdString();
    }
    {
        // No provider in a fresh home: the not-configured text, and a failure status.
        testsupport::AppProcess app({{QStringLiteral("QUORVEL_AIWORD_TEST"), QStringLiteral("serendipity")}});
        const QString err = app.finish(60000);
        EXPECT_EQ(app.process().exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("AIWORD []:\nAI 服务未配置"))) << err.toStdString();
    }
    {
        // No network here: every case reports its error, and the test still passes.
        testsupport::AppProcess app({{QStringLiteral("QUORVEL_YOUDAO_TEST"), QString()}});
        const QString err = app.finish(280000);
        EXPECT_EQ(app.process().exitCode(), 0) << err.toStdString();
        for (const char *line : {"YOUDAO OFFICIAL ", "YOUDAO 102-RETRY ", "YOUDAO DEMO ", "YOUDAO WORD "})
            EXPECT_TRUE(err.contains(QString::fromLatin1(line))) << line << err.toStdString();
    }
}
