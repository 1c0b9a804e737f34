// Real global shortcuts on the test X server, pressed with xdotool.
#include "app/HotkeyManager.h"
#include "app/X11HotkeyBackend.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

QStringList g_log;
QtMessageHandler g_previous = nullptr;
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << message;
    if (g_previous)
        g_previous(type, context, message);
}

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

const Hotkey ctrlCmdA{0, Hotkey::controlKey | Hotkey::cmdKey};    // Control+Super+A
const Hotkey cmdShiftX{7, Hotkey::cmdKey | Hotkey::shiftKey};     // Super+Shift+X
const Hotkey ctrlOptK{40, Hotkey::controlKey | Hotkey::optionKey}; // Control+Alt+K

// Another X client, holding a grab of its own.
struct OtherClient
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(c); }
    void grab(xcb_keysym_t sym, uint16_t mods)
    {
        xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (xcb_keycode_t *kc = codes; kc && *kc; ++kc)
            free(xcb_request_check(c, xcb_grab_key_checked(c, 1, root, mods, *kc, XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC)));
        free(codes);
        xcb_key_symbols_free(syms);
    }
};

struct X11HotkeyTest : ::testing::Test
{
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        g_log.clear();
        g_previous = qInstallMessageHandler(collect);
        manager = std::make_unique<HotkeyManager>(std::make_unique<X11HotkeyBackend>());
    }
    void TearDown() override
    {
        manager.reset();
        qInstallMessageHandler(g_previous);
    }
    std::unique_ptr<HotkeyManager> manager;
};

} // namespace

TEST_F(X11HotkeyTest, PressReachesTheHandlerWithAndWithoutLockKeys)
{
    int presses = 0;
    ASSERT_TRUE(manager->registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] { ++presses; }));
    EXPECT_TRUE(g_log.contains(QStringLiteral("Registered Ctrl+Super+A → capture")));

    xdotool({"key", "ctrl+super+a"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return presses == 1; }));

    xdotool({"key", "Num_Lock"});
    xdotool({"key", "ctrl+super+a"});
    const bool withNumLock = testsupport::waitUntil([&] { return presses == 2; });
    xdotool({"key", "Num_Lock"});
    ASSERT_TRUE(withNumLock);

    xdotool({"key", "Caps_Lock"});
    xdotool({"key", "ctrl+super+a"});
    const bool withCapsLock = testsupport::waitUntil([&] { return presses == 3; });
    xdotool({"key", "Caps_Lock"});
    ASSERT_TRUE(withCapsLock);

    // Extra modifiers make another combination.
    xdotool({"key", "ctrl+shift+super+a"});
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(presses, 3);
}

TEST_F(X11HotkeyTest, HoldingTheKeyTriggersOnce)
{
    int presses = 0;
    ASSERT_TRUE(manager->registerHotkey(ctrlOptK, HotkeyAction::ruler, [&] { ++presses; }));
    xdotool({"keydown", "ctrl+alt+k"});
    testsupport::waitUntil([] { return false; }, 1500); // past the auto-repeat delay
    xdotool({"keyup", "ctrl+alt+k"});
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(presses, 1);
    xdotool({"key", "ctrl+alt+k"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return presses == 2; }));
}

TEST_F(X11HotkeyTest, ACombinationHeldByAnotherClientIsRefusedAndLogged)
{
    OtherClient other;
    other.grab(XK_x, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);

    int presses = 0;
    EXPECT_FALSE(manager->registerHotkey(cmdShiftX, HotkeyAction::colorPicker, [&] { ++presses; }));
    EXPECT_TRUE(g_log.contains(QStringLiteral("RegisterEventHotKey failed for colorPicker, status 10")));
    EXPECT_FALSE(manager->registeredHotkey(HotkeyAction::colorPicker));
    EXPECT_TRUE(manager->entries().isEmpty());

    // The same refusal while rebinding keeps the old key working.
    ASSERT_TRUE(manager->registerHotkey(ctrlOptK, HotkeyAction::colorPicker, [&] { ++presses; }));
    EXPECT_FALSE(manager->registerHotkey(cmdShiftX, HotkeyAction::colorPicker, [&] { ++presses; }));
    xdotool({"key", "ctrl+alt+k"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return presses == 1; }));
}

TEST_F(X11HotkeyTest, UnregisteredKeysAreReleasedForOtherClients)
{
    ASSERT_TRUE(manager->registerHotkey(cmdShiftX, HotkeyAction::colorPicker, [] {}));
    manager->registerHotkey(Hotkey::cleared(), HotkeyAction::colorPicker, {});

    // Another client can now take the combination: our grab is gone.
    OtherClient other;
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(other.c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, XK_x);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other.c)).data->root;
    xcb_generic_error_t *error = xcb_request_check(
        other.c, xcb_grab_key_checked(other.c, 1, root, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, codes[0],
                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    free(error);
    free(codes);
    xcb_key_symbols_free(syms);
}

namespace {
// Runs a command and waits for it; for xmodmap, whose changes the tests undo.
void runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Records the releases that reach a widget.
struct ReleaseCounter : QLineEdit
{
    int releasesOfA = 0;
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_A)
            ++releasesOfA;
        QLineEdit::keyReleaseEvent(e);
    }
};
} // namespace

TEST_F(X11HotkeyTest, KeysOfTheGrabbedCombinationStillReachOurOwnWindows)
{
    int presses = 0;
    ASSERT_TRUE(manager->registerHotkey(ctrlCmdA, HotkeyAction::capture, [&] { ++presses; }));
    ReleaseCounter field;
    field.setGeometry(100, 100, 300, 40);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &field && field.isActiveWindow(); }));
    // Plain A is typed into the field: its press and its release arrive.
    xdotool({"key", "a"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return field.releasesOfA == 1; }))
        << "the release of a grabbed key was swallowed";
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    EXPECT_EQ(presses, 0);
    // The combination itself still fires, once.
    xdotool({"key", "ctrl+super+a"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return presses == 1; }));
}

// The keycode that types `sym` just now.
xcb_keycode_t keycodeOf(xcb_keysym_t sym)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(syms);
    xcb_disconnect(c);
    return code;
}

// Presses the combination until the handler has run `count` times (the
// regrab after a mapping change happens on the event loop, a moment later).
bool pressUntil(const QStringList &keys, const int &presses, int count)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        xdotool(keys);
        if (testsupport::waitUntil([&] { return presses >= count; }, 500))
            return true;
    }
    return false;
}

TEST_F(X11HotkeyTest, ALayoutChangeKeepsTheShortcutWorking)
{
    int presses = 0;
    ASSERT_TRUE(manager->registerHotkey(ctrlOptK, HotkeyAction::ruler, [&] { ++presses; }));
    const xcb_keycode_t k = keycodeOf(XK_k), j = keycodeOf(XK_j);
    ASSERT_TRUE(k && j);
    auto assign = [](xcb_keycode_t code, const char *syms) {
        return QStringLiteral("keycode %1 = %2").arg(code).arg(QLatin1String(syms));
    };
    // Swap K and J, as a layout change moves letters to other keys.
    runTool(QStringLiteral("xmodmap"), {"-e", assign(k, "j J"), "-e", assign(j, "k K")});
    ASSERT_EQ(keycodeOf(XK_k), j);
    // xdotool types the keysym: now on the other key.
    const bool fired = pressUntil({"key", "ctrl+alt+k"}, presses, 1);
    // Put the map back whatever happened.
    runTool(QStringLiteral("xmodmap"), {"-e", assign(k, "k K"), "-e", assign(j, "j J")});
    EXPECT_TRUE(fired) << "the grab stayed on the old keycode after the layout change";
    EXPECT_TRUE(pressUntil({"key", "ctrl+alt+k"}, presses, 2));
}
