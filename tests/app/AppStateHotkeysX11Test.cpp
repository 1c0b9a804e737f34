// AppState's rebind and reset of shortcuts, on the test X server: what is
// stored, what is grabbed, and what another program can still take.
#include "app/AppState.h"
#include "app/HotkeyManager.h"
#include "core/SettingsManager.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"
#include "platform/X11KeyboardLayout.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsSettingsPage.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// The key codes are those of the Hotkey type. ctrlSuperF is free on the test desktop; ctrlAltK is
// the one OtherClient grabs.
const Hotkey ctrlSuperF{3, Hotkey::controlKey | Hotkey::cmdKey};    // Ctrl+Super+F
const Hotkey ctrlAltK{40, Hotkey::controlKey | Hotkey::optionKey};  // Ctrl+Alt+K

// Another X client grabbing Ctrl+Alt+K.
struct OtherClient
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(c); }
    void grabCtrlAltK()
    {
        xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
        // The returned array ends at a zero keycode or is null. The loop grabs every keycode that
        // yields XK_k under the current layout.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, XK_k);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (xcb_keycode_t *kc = codes; kc && *kc; ++kc)
            free(xcb_request_check(c, xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, *kc,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        free(codes);
        xcb_key_symbols_free(syms);
    }
};

// Each test starts from built-in shortcuts grabbed by a fresh AppState, using defaults kept in a
// temporary folder.
struct AppStateHotkeys : ::testing::Test
{
    void SetUp() override
    {
        // A skip leaves state null, which TearDown checks before touching the shared manager.
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        state = std::make_unique<AppState>(*defaults);
        // Grabs every built-in key, which the first assertion of each test relies on.
        state->registerHotkeys();
    }
    void TearDown() override
    {
        // HotkeyManager::shared() outlives each test, so every action is let go. Otherwise the
        // next test's registerHotkeys would find keys still held.
        if (state)
            for (HotkeyAction action : allHotkeyActions())
                HotkeyManager::shared().unregister(action);
        state.reset();
    }
    // The manager's view (what is actually grabbed), as opposed to stored(), the settings' view.
    // The tests check the two apart.
    std::optional<Hotkey> grabbed(HotkeyAction action) const
    {
        return HotkeyManager::shared().registeredHotkey(action);
    }
    Hotkey stored(HotkeyAction action) const { return state->settings().hotkey(action); }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
};

} // namespace

TEST_F(AppStateHotkeys, RebindStoresAndGrabsOrKeepsTheOldKey)
{
    ASSERT_EQ(grabbed(HotkeyAction::ruler), SettingsManager::defaultHotkey(HotkeyAction::ruler));

    // Accepted: stored in the settings and grabbed; the old key is let go.
    EXPECT_TRUE(state->rebindHotkey(HotkeyAction::ruler, ctrlSuperF));
    EXPECT_EQ(stored(HotkeyAction::ruler), ctrlSuperF);
    EXPECT_EQ(grabbed(HotkeyAction::ruler), ctrlSuperF);

    // Held by another program: refused, nothing stored, the old key stays.
    OtherClient other;
    other.grabCtrlAltK();
    // Another client holds Ctrl+Alt+K, so the grab fails. The rebind returns false and leaves both
    // views at ctrlSuperF.
    EXPECT_FALSE(state->rebindHotkey(HotkeyAction::ruler, ctrlAltK));
    EXPECT_EQ(stored(HotkeyAction::ruler), ctrlSuperF);
    EXPECT_EQ(grabbed(HotkeyAction::ruler), ctrlSuperF);

    // Another action's key: stored (the page shows both red), but the key
    // stays with the action that has it: no double registration.
    const Hotkey captureKey = SettingsManager::defaultHotkey(HotkeyAction::capture);
    // Returns true and stores the key, but capture keeps the grab, so the ruler holds nothing
    // (next lines).
    EXPECT_TRUE(state->rebindHotkey(HotkeyAction::ruler, captureKey));
    EXPECT_EQ(stored(HotkeyAction::ruler), captureKey);
    EXPECT_EQ(grabbed(HotkeyAction::capture), captureKey);
    EXPECT_FALSE(grabbed(HotkeyAction::ruler));
    // Once capture moves away, the ruler takes the key it was given.
    EXPECT_TRUE(state->rebindHotkey(HotkeyAction::capture, ctrlSuperF));
    EXPECT_EQ(grabbed(HotkeyAction::capture), ctrlSuperF);
    EXPECT_EQ(grabbed(HotkeyAction::ruler), captureKey);

    // Cleared: nothing grabbed, stored as cleared.
    EXPECT_TRUE(state->rebindHotkey(HotkeyAction::ruler, Hotkey::cleared()));
    EXPECT_FALSE(grabbed(HotkeyAction::ruler));
    EXPECT_TRUE(stored(HotkeyAction::ruler).isCleared());
}

TEST_F(AppStateHotkeys, ResetBringsEveryDefaultBackEvenAfterKeysMovedBetweenActions)
{
    // The user moves the capture key to the ruler.
    const Hotkey captureKey = SettingsManager::defaultHotkey(HotkeyAction::capture);
    // Clearing capture first lets the ruler take its key without a shared binding.
    ASSERT_TRUE(state->rebindHotkey(HotkeyAction::capture, Hotkey::cleared()));
    ASSERT_TRUE(state->rebindHotkey(HotkeyAction::ruler, captureKey));
    // A lower-case "b" is stored as "B", and captureWithTemplate, which had B, loses its letter.
    state->rebindSelectionKey(HotkeyAction::pinClipboard, QStringLiteral("b"));
    EXPECT_EQ(state->settings().selectionKey(HotkeyAction::pinClipboard), QStringLiteral("B"));
    EXPECT_FALSE(state->settings().selectionKey(HotkeyAction::captureWithTemplate)) << "B is now the pin's letter";

    state->resetHotkeys();
    for (HotkeyAction action : allHotkeyActions()) {
        const Hotkey builtIn = SettingsManager::defaultHotkey(action);
        EXPECT_EQ(stored(action), builtIn) << rawValue(action).toStdString();
        // Actions whose built-in key is cleared must end with no grab.
        if (builtIn.isCleared())
            EXPECT_FALSE(grabbed(action)) << rawValue(action).toStdString();
        else
            EXPECT_EQ(grabbed(action), builtIn) << rawValue(action).toStdString();
    }
    // Reset also restores the selection letters: B for the template capture and T for pin.
    EXPECT_EQ(state->settings().selectionKey(HotkeyAction::captureWithTemplate), QStringLiteral("B"));
    EXPECT_EQ(state->settings().selectionKey(HotkeyAction::pinClipboard), QStringLiteral("T"));
}

TEST_F(AppStateHotkeys, PageNamesAClashWithOurOwnActionAndShowsBothRowsRed)
{
    QStringList toasts;
    // Records each toast text, so the test can tell which message the recorder chose.
    QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown,
                     [&](const QString &text, const QString &) { toasts << text; });
    ShortcutsSettingsPage page(state->makeSettingsContext());
    page.show();
    EXPECT_FALSE(page.isShownRed(HotkeyAction::ruler));

    // The ruler recorded on the colour picker's combination, through the real manager.
    const Hotkey pickerKey = SettingsManager::defaultHotkey(HotkeyAction::colorPicker);
    // Clicking the combination button arms the page's recorder for the ruler.
    page.combinationButton(HotkeyAction::ruler)->click();
    // The key is sent as a hardware keycode with Qt::Key_unknown. The key code is mapped to its
    // X11 keysym, then to a keycode of the current layout, so the recorder has to read the native
    // code, as it would for a real key press.
    const QList<quint32> keycodes = X11KeyboardLayout::keycodesOfKeysym(*Hotkey::x11KeysymForKeyCode(pickerKey.keyCode));
    ASSERT_FALSE(keycodes.isEmpty());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Hotkey::qtModifiersFrom(pickerKey.carbonModifiers),
                    keycodes.first(), 0, 0);
    QApplication::sendEvent(&page, &press);

    // One press ends the recording.
    EXPECT_FALSE(page.recorder().isArmed());
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), ShortcutRecorder::sharedToast(HotkeyAction::colorPicker));
    // A clash with one of the app's own actions gets the shared toast naming that action, not the
    // toast used when another program holds the key.
    EXPECT_NE(toasts.last(), ShortcutRecorder::refusedToast);
    EXPECT_TRUE(page.isShownRed(HotkeyAction::ruler));
    EXPECT_TRUE(page.isShownRed(HotkeyAction::colorPicker));
    EXPECT_EQ(page.shownCombination(HotkeyAction::ruler), pickerKey.displayParts());
    EXPECT_EQ(grabbed(HotkeyAction::colorPicker), pickerKey);
    // The colour picker keeps the grab, so the ruler is stored with that key but not grabbed.
    EXPECT_FALSE(grabbed(HotkeyAction::ruler));

    // Moving the ruler on clears both.
    page.combinationButton(HotkeyAction::ruler)->click();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier,
                    X11KeyboardLayout::keycodesOfKeysym(XK_f).first(), 0, 0);
    QApplication::sendEvent(&page, &other);
    EXPECT_FALSE(page.isShownRed(HotkeyAction::ruler));
    EXPECT_FALSE(page.isShownRed(HotkeyAction::colorPicker));
    EXPECT_EQ(grabbed(HotkeyAction::ruler), ctrlSuperF);
}
