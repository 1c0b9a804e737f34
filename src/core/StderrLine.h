#pragma once
// Result lines of the developer harness: each line leaves the process as one
// write(2) to standard error, so a line is whole even when the test exits
// right after it or several tests interleave.
#include <QString>

// Writes prefix + message + "\n" as one UTF-8 block; write failures are ignored.
void writeStderrLine(const QString &message, const QString &prefix = QString());

// Ends the process at once with the given status. The log is flushed line by
// line already; static destructors are skipped on purpose (windows may still be
// up and their teardown is not what a self-test measures).
[[noreturn]] void harnessExit(int status);
