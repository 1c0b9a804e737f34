#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal) end the
// application like its own Quit, so aboutToQuit runs and a recording in
// progress is finished instead of lost. The handler only writes a byte to a
// pipe; the quit happens on the GUI thread.
class QCoreApplication;

void quitOnTerminationSignals(QCoreApplication *app);
