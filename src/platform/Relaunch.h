#pragma once
// Restarting ourselves after a permission change. The child is our own
// executable started directly (no shell sees the path, so quotes, dollar signs
// or spaces in it mean nothing), with the developer switches left out of its
// environment so that a forced route does not repeat itself.
#include <QProcessEnvironment>
#include <QStringList>

namespace relaunch {

// The argument that tells the new process to wait for the old one's socket.
inline constexpr const char *relaunchedFlag = "--relaunched";

// `env` without every variable whose name begins with "QUORVEL_" (exact case).
QProcessEnvironment withoutQuorvelVariables(const QProcessEnvironment &env);

// Starts `program` detached with `args` and the filtered environment of this
// process. True when the child started.
bool startDetachedChild(const QString &program, const QStringList &args);

// Stops the single-instance listener, starts a new instance of this executable
// and asks the application to quit, whether or not the start worked.
void relaunchApplication();

} // namespace relaunch
