// The first-run windows on the test desktop (openbox): one size only, so the
// window manager offers neither resizing nor a maximise button, and centred
// on the screen.
#include "capture/PermissionOnboardingWindow.h"
#include "capture/QuickStartWindow.h"
#include "core/UserDefaults.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

QString xprop(QWidget *w, const QString &property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), property});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void checkOneSizeAndCentred(QWidget *w)
{
    ASSERT_TRUE(w);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000));
    // Motif functions: move (4) and close (32) only; no resize (2) or maximise (16).
    const QString motif = xprop(w, QStringLiteral("_MOTIF_WM_HINTS"));
    const QStringList fields = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 2) << motif.toStdString();
    bool ok = false;
    const uint functions = fields[1].trimmed().toUInt(&ok, 16);
    ASSERT_TRUE(ok) << motif.toStdString();
    EXPECT_EQ(functions & (2u | 16u), 0u) << motif.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QString actions = xprop(w, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))
               && !actions.contains(QStringLiteral("MAXIMIZE")) && !actions.contains(QStringLiteral("RESIZE"));
    }, 5000)) << xprop(w, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")).toStdString();
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // Centred; the window manager's title bar may push the client down a little.
    const QPoint centre = w->screen()->availableGeometry().center();
    EXPECT_LE(std::abs(w->geometry().center().x() - centre.x()), 4) << w->geometry().x();
    EXPECT_LE(std::abs(w->geometry().center().y() - centre.y()), 32)
        << w->geometry().x() << "," << w->geometry().y();
}

} // namespace

TEST(FirstRunWindowsX11, QuickStartAndPermissionWindowsHaveOneSize)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
    static QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    QuickStartWindow &qs = QuickStartWindow::shared();
    qs.runTryItCapture = [] {};
    qs.show(false);
    checkOneSizeAndCentred(qs.window());
    qs.close(false);

    PermissionOnboardingWindow::probe() = [] { return false; };
    PermissionOnboardingWindow::shared().show(false);
    checkOneSizeAndCentred(PermissionOnboardingWindow::shared().window());
    PermissionOnboardingWindow::shared().close();
    QCoreApplication::processEvents();
}
