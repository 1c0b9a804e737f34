// The settings window against the real desktop: the recorder with the real
// global grabs (xdotool presses), a refusal by the X server, the reveal over
// the private session bus, and the app's login and letter calls.
#include "app/AppState.h"
#include "app/HotkeyManager.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "platform/FileManagerReveal.h"
#include "platform/X11KeyboardLayout.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/SettingsRootView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsSettingsPage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Another X client holding a grab of its own.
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
            free(xcb_request_check(c, xcb_grab_key_checked(c, 1, root, mods, *kc, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        free(codes);
        xcb_key_symbols_free(syms);
        xcb_flush(c);
    }
};

const Hotkey ctrlSuperA{0, Hotkey::controlKey | Hotkey::cmdKey};
const Hotkey ctrlAltS{1, Hotkey::controlKey | Hotkey::optionKey};

struct SettingsX11Test : ::testing::Test
{
    QTemporaryDir dir;
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        testsupport::isolateXdgDirs(dir);
    }
};

TEST_F(SettingsX11Test, RecorderTakesGrabbedCombinationsAndRegrabsOnEveryDisarm)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    HotkeyManager &manager = HotkeyManager::shared();
    int captures = 0;
    const auto fire = [&] { ++captures; };
    ASSERT_TRUE(manager.registerHotkey(ctrlSuperA, HotkeyAction::capture, fire));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return captures == 1; })) << "the grab itself works";

    QStringList toasts;
    SettingsContext c;
    c.settings = &settings;
    c.rebindHotkey = [&](HotkeyAction action, const Hotkey &hotkey) {
        if (!manager.registerHotkey(hotkey, action, fire))
            return false;
        settings.update([&](AppSettings &s) { s.shortcuts.overrides.insert(rawValue(action), hotkey); });
        return true;
    };
    c.suspendHotkeyGrabs = [&](bool suspended) { suspended ? manager.suspendGrabs() : manager.resumeGrabs(); };
    c.keysymsOfKeycode = [](quint32 keycode) { return X11KeyboardLayout::keysymsOfKeycode(keycode); };
    c.showToast = [&](const QString &text, const QString &) { toasts << text; };

    auto page = std::make_unique<ShortcutsSettingsPage>(c);
    page->resize(820, 600);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->isActiveWindow(); }, 10000));

    // Armed: capture's own combination reaches the recorder, not the action.
    page->combinationButton(HotkeyAction::capture)->click();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->recorder().isArmed(); }, 10000));
    EXPECT_EQ(captures, 1) << "no capture while recording";
    EXPECT_EQ(settings.hotkey(HotkeyAction::capture), ctrlSuperA);
    EXPECT_FALSE(manager.grabsSuspended());

    // A new combination is recorded, and after the disarm it fires; the old one is gone.
    page->combinationButton(HotkeyAction::capture)->click();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return settings.hotkey(HotkeyAction::capture) == ctrlAltS; }, 10000));
    EXPECT_EQ(captures, 1);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return captures == 2; }, 10000));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    QTest::qWait(300);
    EXPECT_EQ(captures, 2) << "the old combination was let go";

    // A combination another client holds: refused by the server, old one kept, armed again.
    OtherClient other;
    other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    page->combinationButton(HotkeyAction::capture)->click();
    const QList<quint32> jKeys = X11KeyboardLayout::keycodesOfKeysym('j');
    ASSERT_FALSE(jKeys.isEmpty());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, jKeys.first(), 'j', 0);
    QApplication::sendEvent(page.get(), &press);
    EXPECT_EQ(toasts.last(), ShortcutRecorder::refusedToast);
    EXPECT_EQ(page->recorder().recordingAction(), HotkeyAction::capture);
    EXPECT_EQ(settings.hotkey(HotkeyAction::capture), ctrlAltS);

    // Leaving the page while armed grabs everything again.
    page.reset();
    EXPECT_FALSE(manager.grabsSuspended());
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return captures == 3; }, 10000));
    manager.unregister(HotkeyAction::capture);
}

TEST_F(SettingsX11Test, GoingToAnotherWindowDisarmsTheRecorderAndGrabsAgain)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    HotkeyManager &manager = HotkeyManager::shared();
    int captures = 0;
    ASSERT_TRUE(manager.registerHotkey(ctrlSuperA, HotkeyAction::capture, [&] { ++captures; }));
    SettingsContext c;
    c.settings = &settings;
    c.suspendHotkeyGrabs = [&](bool suspended) { suspended ? manager.suspendGrabs() : manager.resumeGrabs(); };

    ShortcutsSettingsPage page(c);
    page.resize(820, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.isActiveWindow(); }, 10000));
    page.combinationButton(HotkeyAction::capture)->click();
    ASSERT_TRUE(manager.grabsSuspended());

    // The user clicks into another program's window.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("another-program"), QStringLiteral("hello")});
    ASSERT_TRUE(other.waitForStarted(10000));
    const auto cleanup = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(5000);
    });
    QString otherWindow;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("another-program")});
        search.waitForFinished(5000);
        otherWindow = QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n')).first().trimmed();
        return !otherWindow.isEmpty();
    }, 10000));
    xdotool({QStringLiteral("windowactivate"), otherWindow});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page.recorder().isArmed(); }, 10000)) << "still armed";
    EXPECT_FALSE(manager.grabsSuspended());
    EXPECT_EQ(page.shownCombination(HotkeyAction::capture), ctrlSuperA.displayParts());

    // And the global shortcut works again while the other window has the focus.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+a")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return captures == 1; }, 10000));
    manager.unregister(HotkeyAction::capture);
}

TEST_F(SettingsX11Test, OpeningBringsAMinimisedWindowBackActive)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AppState app(defaults);
    app.openSettings();
    auto *root = qobject_cast<SettingsRootView *>(app.settingsWindowController()->window.data());
    ASSERT_TRUE(root);
    const QString window = QString::number(root->winId());
    const auto ask = [](const QStringList &args) {
        QProcess p;
        p.start(args.first(), args.mid(1));
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const auto iconic = [&] {
        return ask({QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Iconic"));
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return root->isActiveWindow(); }, 10000));

    for (const std::optional<SettingsSection> section : {std::optional<SettingsSection>(), std::optional(SettingsSection::history)}) {
        xdotool({QStringLiteral("windowminimize"), window});
        ASSERT_TRUE(testsupport::waitUntil(iconic, 10000)) << "the window manager did not minimise it";
        // The user comes back later: the app has long seen the window go.
        QTest::qWait(300);
        app.openSettings(section); // the tray's 设置… / 历史记录
        EXPECT_TRUE(testsupport::waitUntil([&] { return !iconic(); }, 10000)) << "still minimised";
        EXPECT_TRUE(testsupport::waitUntil([&] { return ask({QStringLiteral("xdotool"), QStringLiteral("getactivewindow")}) == window; }, 10000))
            << "not the active window";
        EXPECT_FALSE(ask({QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")})
                         .contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return root->selectedSection() == SettingsSection::history; }));
    root->close();
}

// A file manager on the private session bus that only records what it was asked.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

TEST_F(SettingsX11Test, RevealGoesToTheFileManagerElseOpensTheFolder)
{
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
    ASSERT_TRUE(service.isConnected()) << "needs the private session bus";
    FakeFileManager fake;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QString path = dir.filePath(QStringLiteral("shot one.png"));
    QFile(path).open(QIODevice::WriteOnly);
    QStringList folders;
    std::optional<bool> viaFileManager;
    FileManagerReveal::reveal(path, [&](const QString &f) { folders << f; }, [&](bool v) { viaFileManager = v; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return viaFileManager.has_value(); }, 10000));
    EXPECT_TRUE(*viaFileManager);
    EXPECT_EQ(fake.shown, QStringList{QUrl::fromLocalFile(path).toString()});
    EXPECT_TRUE(folders.isEmpty());

    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
    viaFileManager.reset();
    FileManagerReveal::reveal(path, [&](const QString &f) { folders << f; }, [&](bool v) { viaFileManager = v; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return viaFileManager.has_value(); }, 10000));
    EXPECT_FALSE(*viaFileManager);
    EXPECT_EQ(folders, QStringList{dir.path()});
}

TEST_F(SettingsX11Test, AppContextAutostartAndLetters)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    AppState app(defaults);
    const QString entry = dir.filePath(QStringLiteral("xdg_config_home/autostart/quorvel.desktop"));
    {
        GeneralSettingsPage page(app.makeSettingsContext());
        QCheckBox *login = nullptr;
        for (QCheckBox *b : page.findChildren<QCheckBox *>())
            if (b->accessibleName() == QStringLiteral("开机自动启动"))
                login = b;
        ASSERT_TRUE(login);
        login->click();
        EXPECT_TRUE(QFile::exists(entry));
        EXPECT_TRUE(app.settings().settings().general.launchAtStartup);
        login->click();
        EXPECT_FALSE(QFile::exists(entry));
        EXPECT_FALSE(app.settings().settings().general.launchAtStartup);
    }

    // Letters move between actions; the overlay's own keys are refused.
    const SettingsContext c = app.makeSettingsContext();
    EXPECT_TRUE(c.rebindSelectionKey(HotkeyAction::pinClipboard, QStringLiteral("b")));
    EXPECT_EQ(app.settings().selectionKey(HotkeyAction::pinClipboard), QStringLiteral("B"));
    EXPECT_FALSE(app.settings().selectionKey(HotkeyAction::captureWithTemplate)) << "B moved away";
    for (const char *refused : {"r", "H", "ß", "5", "é2"})
        EXPECT_FALSE(c.rebindSelectionKey(HotkeyAction::captureWithAI, QString::fromUtf8(refused))) << refused;
    EXPECT_EQ(app.settings().selectionKey(HotkeyAction::captureWithAI), QStringLiteral("D"));
    EXPECT_TRUE(c.rebindSelectionKey(HotkeyAction::captureWithAI, std::nullopt));
    EXPECT_FALSE(app.settings().selectionKey(HotkeyAction::captureWithAI));

    // The app's window over its real context: every section builds and shows.
    app.openSettings(SettingsSection::history);
    auto *root = qobject_cast<SettingsRootView *>(app.settingsWindowController()->window.data());
    ASSERT_TRUE(root);
    ASSERT_TRUE(testsupport::waitUntil([&] { return root->selectedSection() == SettingsSection::history; }));
    EXPECT_TRUE(root->currentPage()->isVisible()) << "the first page shows with the window";
    EXPECT_FALSE(app.pendingSettingsSection());
    for (SettingsSection section : allSettingsSections()) {
        root->select(section);
        ASSERT_TRUE(root->currentPage());
        EXPECT_TRUE(root->currentPage()->isVisible()) << rawValue(section).toStdString();
    }
    app.openSettings(SettingsSection::shortcuts); // while open: switches page
    ASSERT_TRUE(testsupport::waitUntil([&] { return root->selectedSection() == SettingsSection::shortcuts; }));
    root->close();
    EXPECT_FALSE(root->isVisible());
    app.openSettings(); // reopens on the page it was closed on
    EXPECT_TRUE(root->isVisible());

    // Opened again while the user is on another desktop: the window comes to
    // that desktop rather than taking the user back to its own.
    const auto ask = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString window = QString::number(root->winId());
    ASSERT_TRUE(testsupport::waitUntil([&] { return ask({QStringLiteral("get_desktop_for_window"), window}) == QStringLiteral("0"); }));
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("1")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return ask({QStringLiteral("get_desktop")}) == QStringLiteral("1"); }));
    app.openSettings();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ask({QStringLiteral("get_desktop_for_window"), window}) == QStringLiteral("1"); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(ask({QStringLiteral("get_desktop")}), QStringLiteral("1"));
    xdotool({QStringLiteral("set_desktop"), QStringLiteral("0")});
    EXPECT_EQ(root->selectedSection(), SettingsSection::shortcuts);
    EXPECT_EQ(app.settingsWindowController()->window.data(), root) << "closing only hides";
}

} // namespace

#include "SettingsX11Test.moc"
