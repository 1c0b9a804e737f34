#pragma once
// Small helpers shared by the tests.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// Spins the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME at folders inside
// dir, so a test never touches the user's own files.
void isolateXdgDirs(const QTemporaryDir &dir);

// True when the test runs on a real X server (QT_QPA_PLATFORM=xcb and DISPLAY set).
bool haveX11();

// What a screen reader reads below root: the accessible names of the nodes
// that are not hidden, in tree order.
QStringList readAloud(QObject *root);

// Words that would send a Linux user to another system's settings panes,
// permissions or keys.
QStringList otherPlatformWords();

} // namespace testsupport
