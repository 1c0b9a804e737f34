#pragma once
// The developer harness frame: the table of "QUORVEL_*" variables in the
// order start-up reads them, and the two passes that AppState::bootstrap()
// runs around the launch test. How an entry plugs in: CONTRIBUTING.md.
#include "devtools/HarnessContext.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace harness {

// When a variable asks for its row.
enum class Condition {
    present,   // the key exists, whatever its value (an empty value counts)
    exactOne,  // the value is exactly "1"
    value,     // the key exists; the entry gets its value (text or path)
    pinValue,  // exactly one of "1" … "12"
};

// How the row starts.
enum class Start {
    elsewhere,    // read by the code it configures (start-up, a window, main()); the frame starts nothing
    ownCall,      // started by its own call in bootstrap, between the two passes
    synchronous,  // inside bootstrap, before it returns
    afterDelay,   // on the main loop 0.6 s after bootstrap
    task,         // a task on the main loop, first run after bootstrap returns
};

// A self-test: gets the managers and the variable's value. Coroutines that
// return QCoro::Task<void> fit as they are (the task runs on by itself).
using Entry = std::function<void(const HarnessContext &, const QString &value)>;

struct Row {
    QString variable;
    Condition condition;
    Start start;
    Entry entry;  // empty: "HARNESS: <variable> is not in this build", status 1
    bool beforeLaunchTest = false;
};

// Every variable, in the order start-up reads them.
const QList<Row> &rows();

// The scenarios of QUORVEL_PIN_TEST, index 0 for "1" … index 11 for "12".
const QList<Entry> &pinScenarios();

// Whether `condition` holds for an environment value (none: variable absent).
bool wants(Condition condition, const std::optional<QString> &value);

// Says the variable's self-test is not in this build and exits with status 1.
[[noreturn]] void notInThisBuild(const QString &variable);

} // namespace harness

namespace DeveloperHarness {
// The rows before the launch test (colour pick scheduled, snapshots).
void startBeforeLaunchTest(const HarnessContext &context);
// The rows after it (the task rows and the pin scenarios).
void startAfterLaunchTest(const HarnessContext &context);
} // namespace DeveloperHarness

namespace DebugKeychainSelfTest {
// "QUORVEL_KEYCHAIN_SELFTEST": runs the secret-store self-test, prints one line
// per case and a summary to stderr, and ends the process (0 pass, 1 fail).
void runIfRequested();
}

// "QUORVEL_SCROLL_TEST", "QUORVEL_STITCH_TEST".
void runScrollCaptureSelfTestIfRequested();
void runStitchSelfTestIfRequested();
