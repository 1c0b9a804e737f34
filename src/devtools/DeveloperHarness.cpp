#include "devtools/DeveloperHarness.h"

#include "capture/ScreenshotManager.h"
#include "core/StderrLine.h"
#include "ocr/AIResultWindowManager.h"
#include "devtools/CaptureSelfTests.h"
#include "devtools/ClickThroughSelfTest.h"
#include "devtools/ColorPickSelfTest.h"
#include "devtools/KeychainSelfTest.h"
#include "devtools/OcrSelfTests.h"
#include "devtools/TranslationSelfTests.h"
#include "ocr/PanelTranslation.h"
#include "devtools/PinSelfTest.h"
#include "devtools/RulerSelfTest.h"
#include "devtools/PinCaptureScenarios.h"
#include "devtools/PinOverlayScenarios.h"
#include "devtools/RecordSelfTest.h"
#include "devtools/RecordSeriesSelfTest.h"
#include "devtools/ScaleToastSelfTests.h"
#include "devtools/SnapshotRenderer.h"

#include <QTimer>
#include <QtGlobal>

namespace harness {

namespace {
// Variables are read once, each from the environment as it is now.
std::optional<QString> environmentValue(const QString &name)
{
    const QByteArray key = name.toLatin1();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

void run(const Row &row, const HarnessContext &context, const QString &value)
{
    if (!row.entry)
        notInThisBuild(row.variable);
    row.entry(context, value);
}

void start(const Row &row, const HarnessContext &context)
{
    const std::optional<QString> value = environmentValue(row.variable);
    if (!wants(row.condition, value))
        return;
    switch (row.start) {
    case Start::elsewhere:
    case Start::ownCall:
        return;
    case Start::synchronous:
        run(row, context, *value);
        return;
    case Start::afterDelay:
    case Start::task: {
        // Both wait for the main loop, so bootstrap has returned before any
        // self-test takes its first step; a gone AppState starts nothing.
        QObject *owner = context.app.data();
        if (!owner)
            return;
        const int delay = row.start == Start::afterDelay ? 600 : 0;
        QTimer::singleShot(delay, owner, [row, context, v = *value] { run(row, context, v); });
        return;
    }
    }
}

void startPinScenario(const HarnessContext &context, const QString &value)
{
    const int index = value.toInt() - 1;  // the value passed wants(pinValue)
    const Entry &entry = pinScenarios().at(index);
    if (!entry)
        notInThisBuild(QStringLiteral("QUORVEL_PIN_TEST=") + value);
    entry(context, value);
}

template <typename Test>
Entry task(Test test)
{
    return [test](const HarnessContext &context, const QString &) { test(context); };
}
} // namespace

const QList<Row> &rows()
{
    // One row per variable, in the order start-up reads them. An empty entry
    // is a self-test that is not in this build yet; plugging one in is
    // replacing that `{}` with the entry (see CONTRIBUTING.md).
    static const QList<Row> table = {
        // main(), before AppState exists: DebugKeychainSelfTest::runIfRequested.
        {QStringLiteral("QUORVEL_KEYCHAIN_SELFTEST"), Condition::present, Start::elsewhere, {}, true},
        // The launch route, 0.4 s after bootstrap (AppState::routeLaunch).
        {QStringLiteral("QUORVEL_FORCE_ONBOARDING"), Condition::value, Start::elsewhere, {}, true},
        // The settings window on the next turn of the main loop (AppState::bootstrap).
        {QStringLiteral("QUORVEL_OPEN_SETTINGS"), Condition::exactOne, Start::elsewhere, {}, true},
        {QStringLiteral("QUORVEL_COLORPICK_TEST"), Condition::present, Start::afterDelay,
         [](const HarnessContext &c, const QString &) { colorPickSelfTest(*c.screenshots); }, true},
        {QStringLiteral("QUORVEL_SNAPSHOT_DIR"), Condition::value, Start::synchronous, renderDebugSnapshots, true},
        // Called by bootstrap right after this pass: runScrollCaptureSelfTestIfRequested,
        // runStitchSelfTestIfRequested.
        {QStringLiteral("QUORVEL_SCROLL_TEST"), Condition::value, Start::ownCall, {}, true},
        {QStringLiteral("QUORVEL_STITCH_TEST"), Condition::value, Start::ownCall, {}, true},
        // Bootstrap itself: "LAUNCH: bootstrap done", status 0 (also without the harness).
        {QStringLiteral("QUORVEL_LAUNCH_TEST"), Condition::present, Start::elsewhere, {}, false},
        {QStringLiteral("QUORVEL_STRESS_TEST"), Condition::present, Start::task, task(stressSelfTest)},
        {QStringLiteral("QUORVEL_YOUDAO_TEST"), Condition::present, Start::task,
         [](const HarnessContext &, const QString &) { youdaoSelfTest(defaultPanelTranslationServices().youdao); }},
        {QStringLiteral("QUORVEL_OCRFOCUS_TEST"), Condition::present, Start::task,
         [](const HarnessContext &c, const QString &) { ocrFocusSelfTest(*c.resultPanel); }},
        {QStringLiteral("QUORVEL_ROTATE_TEST"), Condition::present, Start::task, task(rotateSelfTest)},
        {QStringLiteral("QUORVEL_RULER_TEST"), Condition::value, Start::task,
         [](const HarnessContext &, const QString &value) { rulerSelfTest(value); }},
        {QStringLiteral("QUORVEL_CLICKTHROUGH_TEST"), Condition::present, Start::task,
         [](const HarnessContext &, const QString &) { clickThroughSelfTest(); }},
        // Shows the text and its translation; prints nothing, the app runs on.
        {QStringLiteral("QUORVEL_AIPANEL_TEST"), Condition::value, Start::afterDelay,
         [](const HarnessContext &c, const QString &value) { c.resultPanel->show(value); }},
        {QStringLiteral("QUORVEL_SELTRANS_TEST"), Condition::present, Start::task,
         [](const HarnessContext &c, const QString &) { selectionTranslateSelfTest(*c.resultPanel); }},
        {QStringLiteral("QUORVEL_AIWORD_TEST"), Condition::value, Start::task,
         [](const HarnessContext &, const QString &value) { aiWordSelfTest(value); }},
        {QStringLiteral("QUORVEL_RECORD_TEST"), Condition::value, Start::task,
         [](const HarnessContext &, const QString &value) { recordSelfTest(value); }},
        {QStringLiteral("QUORVEL_RECORD_SERIES"), Condition::value, Start::task,
         [](const HarnessContext &c, const QString &value) { recordSeriesSelfTest(c, std::max(1, value.toInt())); }},
        {QStringLiteral("QUORVEL_E2E_AREA"), Condition::present, Start::task, task(areaCaptureSelfTest)},
        {QStringLiteral("QUORVEL_SCALE_TEST"), Condition::present, Start::task, task(scaleSelfTest)},
        {QStringLiteral("QUORVEL_TOAST_TEST"), Condition::present, Start::task, task(toastSelfTest)},
        {QStringLiteral("QUORVEL_PIN_TEST"), Condition::pinValue, Start::task, startPinScenario},
        // Read when the settings window (and the first-run windows) are built.
        {QStringLiteral("QUORVEL_SETTINGS_SIZE"), Condition::value, Start::elsewhere, {}},
        {QStringLiteral("QUORVEL_FORCE_APPEARANCE"), Condition::value, Start::elsewhere, {}},
    };
    return table;
}

const QList<Entry> &pinScenarios()
{
    static const QList<Entry> scenarios = {
        [](const HarnessContext &, const QString &) { pinSelfTest(); },  // "1"
        [](const HarnessContext &c, const QString &) {                   // "2"
            pinViaOverlaySelfTest(*c.screenshots, c.captureTask);
        },
        [](const HarnessContext &, const QString &) { pinZoomSelfTest(); },  // "3"
        task(historySelfTest),         // "4"
        [](const HarnessContext &c, const QString &) {  // "5"
            aiProcessSelfTest(*c.resultPanel, c.captureTask, c.screenshots->selectionController());
        },
        [](const HarnessContext &c, const QString &) {  // "6"
            ocrSelfTest(*c.resultPanel, c.captureTask, c.screenshots->selectionController());
        },
        task(delayedCaptureSelfTest),  // "7"
        task(delay8SelfTest),          // "8"
        task(windowPickSelfTest),      // "9"
        task(areaPickSelfTest),        // "10"
        task(pickColorSelfTest),       // "11"
        task(styleMemorySelfTest),     // "12"
    };
    return scenarios;
}

bool wants(Condition condition, const std::optional<QString> &value)
{
    if (!value)
        return false;
    switch (condition) {
    case Condition::present:
    case Condition::value:
        return true;
    case Condition::exactOne:
        return *value == QLatin1String("1");
    case Condition::pinValue: {
        // Exactly the decimal text of 1 … 12: no sign, no padding, no zeros in front.
        static const QStringList values = [] {
            QStringList v;
            for (int i = 1; i <= 12; ++i)
                v << QString::number(i);
            return v;
        }();
        return values.contains(*value);
    }
    }
    return false;
}

void notInThisBuild(const QString &variable)
{
    writeStderrLine(variable + QStringLiteral(" is not in this build"), QStringLiteral("HARNESS: "));
    harnessExit(1);
}

} // namespace harness

namespace DeveloperHarness {
void startBeforeLaunchTest(const HarnessContext &context)
{
    for (const harness::Row &row : harness::rows()) {
        if (row.beforeLaunchTest)
            harness::start(row, context);
    }
}

void startAfterLaunchTest(const HarnessContext &context)
{
    for (const harness::Row &row : harness::rows()) {
        if (!row.beforeLaunchTest)
            harness::start(row, context);
    }
}
} // namespace DeveloperHarness

namespace DebugKeychainSelfTest {
void runIfRequested()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_KEYCHAIN_SELFTEST"))
        return;
    harnessExit(runKeychainSelfTest(realKeychainSelfTestStores()).isEmpty() ? 0 : 1);
}
} // namespace DebugKeychainSelfTest

