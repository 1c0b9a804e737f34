// SIGTERM, SIGINT and SIGHUP end the application's event loop normally, so
// aboutToQuit runs (a recording in progress is finished there).
#include "platform/QuitOnSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

TEST(QuitOnSignals, EachSignalIsAnOrdinaryQuit)
{
    quitOnTerminationSignals(QCoreApplication::instance());
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int aboutToQuit = 0;
        auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { ++aboutToQuit; });
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // A loop still running after 10 s means the signal was not turned into a quit.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        watchdog.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << signal;
        EXPECT_EQ(aboutToQuit, 1) << signal;
        QObject::disconnect(connection);
    }
}
