#pragma once
// Developer switches read at start-up. Each entry tests its own environment
// variable and returns at once when it is not set.
#include <QString>

namespace DebugKeychainSelfTest {
// "QUORVEL_KEYCHAIN_SELFTEST": runs the secret-store self-test, prints one line
// per case and a summary to stderr, and ends the process (0 pass, 1 fail).
void runIfRequested();
}

// "QUORVEL_SNAPSHOT_DIR".
void renderDebugSnapshotsIfRequested();

namespace DeveloperHarness {
// The self-tests that the start-up sequence starts when their variable is
// present. Returns true when the named self-test is part of this build; a
// self-test that is not logs so and does nothing.
bool start(const QString &variable, const QString &value);
}
