// The settings pages offscreen, over a temporary store and a context of fakes:
// the window's sections and page factory, the recorder's scenarios, the
// history actions with their unsafe paths, thumbnails, and the other pages.
#include "support/TestSupport.h"

#include "capture/HistoryStore.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "settings/AdvancedSettingsPage.h"
#include "settings/ConfirmDialog.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/HistoryGridView.h"
#include "settings/HistorySettingsPage.h"
#include "settings/HistoryThumbnailLoader.h"
#include "settings/SettingsPageFactory.h"
#include "settings/SettingsRootView.h"
#include "settings/ScreenshotSettingsPage.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRules.h"
#include "settings/ShortcutsSettingsPage.h"
#include "ui/EmptyStateView.h"
#include "ui/KeyCap.h"
#include "ui/LinkRow.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"
#include "ui/Theme.h"
#include "ui/ThemeSegmented.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cmath>

namespace {

// What the pages asked of the application.
struct Calls
{
    QList<std::pair<QString, QString>> toasts;
    QList<QUrl> opened;
    QStringList revealed;
    int copied = 0, pinned = 0, edited = 0;
    QList<bool> suspensions;
    QList<std::pair<HotkeyAction, Hotkey>> rebinds;
    QList<std::pair<HotkeyAction, std::optional<QString>>> letters;
    QList<bool> launchAtLogin;
    QStringList chooserStarts;
    QStringList confirmTitles;
};

struct PagesTest : ::testing::Test
{
    QTemporaryDir dir;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<UserDefaults> defaults;
    InMemorySecretStore secrets;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<HistoryStore> store;
    Calls calls;
    QSet<Hotkey> refusedByDesktop;
    bool confirmAnswer = true;
    std::optional<QString> chosenFolder;
    bool screenAccess = false;
    bool desktopHasHandlers = true;

    void SetUp() override
    {
        testsupport::isolateXdgDirs(dir);
        qputenv("HOME", dir.path().toUtf8()); // the trash lives below it
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        store = std::make_unique<HistoryStore>(dir.filePath(QStringLiteral("history.json")),
                                               [](const QImage &, const QString &, QObject *,
                                                  std::function<void(std::optional<QString>)> done) { done(QString()); });
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    SettingsContext context()
    {
        SettingsContext c;
        c.settings = settings.get();
        c.historyStore = store.get();
        c.rebindHotkey = [this](HotkeyAction a, const Hotkey &h) {
            calls.rebinds << std::pair{a, h};
            if (refusedByDesktop.contains(h))
                return false;
            settings->update([&](AppSettings &s) { s.shortcuts.overrides.insert(rawValue(a), h); });
            return true;
        };
        c.rebindSelectionKey = [this](HotkeyAction a, const std::optional<QString> &l) {
            calls.letters << std::pair{a, l};
            return true;
        };
        c.suspendHotkeyGrabs = [this](bool s) { calls.suspensions << s; };
        // A US keyboard for the keys the tests press (X keycodes).
        c.keysymsOfKeycode = [](quint32 keycode) -> QList<quint32> {
            switch (keycode) {
            case 9: return {0xff1b};
            case 38: return {'a', 'A'};
            case 39: return {'s', 'S'};
            case 56: return {'b', 'B'};
            case 27: return {'r', 'R'};
            case 11: return {0xe9, '2'}; // as on AZERTY
            default: return {};
            }
        };
        c.showToast = [this](const QString &t, const QString &i) { calls.toasts << std::pair{t, i}; };
        c.openUrl = [this](const QUrl &u) {
            calls.opened << u;
            return desktopHasHandlers;
        };
        c.revealInFileManager = [this](const QString &p, std::function<void(bool)> done) {
            calls.revealed << p;
            done(desktopHasHandlers);
        };
        c.copyImage = [this](const QImage &) { ++calls.copied; };
        c.pinImage = [this](const QImage &) { ++calls.pinned; };
        c.openInEditor = [this](const QImage &) { ++calls.edited; };
        c.confirm = [this](QWidget *, const QString &title, const QString &) {
            calls.confirmTitles << title;
            return confirmAnswer;
        };
        c.setLaunchAtLogin = [this](bool on) { calls.launchAtLogin << on; };
        c.screenAccessPreflight = [this] { return screenAccess; };
        c.chooseFolder = [this](QWidget *, const QString &start) {
            calls.chooserStarts << start;
            return chosenFolder;
        };
        return c;
    }

    QString writeImage(const QString &name, QSize size = QSize(64, 48), const char *format = "PNG")
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    HistoryEntry addEntry(const QString &path, HistoryKind kind = HistoryKind::plain)
    {
        store->add(path, QImage(10, 10, QImage::Format_RGB32), kind);
        return store->entries().first();
    }
};

void pressKey(quint32 nativeKeycode, Qt::KeyboardModifiers modifiers = {}, int qtKey = Qt::Key_unknown)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, nativeKeycode, 0, 0);
    QApplication::sendEvent(target ? static_cast<QObject *>(target) : qApp, &press);
}

// --- Window and sections --------------------------------------------------------

TEST_F(PagesTest, EverySelectionBuildsAFreshPageAndRegisteredPagesReplaceThePlaceholder)
{
    SettingsRootView root(context());
    EXPECT_TRUE(qobject_cast<GeneralSettingsPage *>(root.currentPage()));
    QPointer<QWidget> first = root.currentPage();
    root.select(SettingsSection::history);
    EXPECT_TRUE(qobject_cast<HistorySettingsPage *>(root.currentPage()));
    EXPECT_TRUE(first.isNull()) << "the previous page is discarded";
    root.select(SettingsSection::general);
    EXPECT_NE(root.currentPage(), first.data());
    EXPECT_EQ(root.windowTitle(), QStringLiteral("通用"));

    root.select(SettingsSection::templates);
    EXPECT_TRUE(root.currentPage()->findChild<EmptyStateView *>()) << "nobody registered templates yet";

    // Another library's page, in one line.
    SettingsPageFactory::registerPage(SettingsSection::templates,
                                      [](const SettingsContext &) { return new QLabel(QStringLiteral("templates page")); });
    root.select(SettingsSection::watermarks);
    root.select(SettingsSection::templates);
    auto *label = qobject_cast<QLabel *>(root.currentPage());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("templates page"));
    SettingsPageFactory::registerPage(SettingsSection::templates, nullptr);

    // Sidebar: nine sections in three groups (two gaps that cannot be selected).
    EXPECT_EQ(root.sidebar()->count(), 11);

    // It starts 190 wide and the user can drag it between 170 and 240.
    root.resize(920, 640);
    root.show();
    QApplication::processEvents();
    EXPECT_EQ(root.sidebar()->width(), 190);
    auto *split = root.findChild<QSplitter *>();
    ASSERT_TRUE(split);
    const auto drag = [&](int x) {
        QSplitterHandle *handle = split->handle(1);
        const QPoint from = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(x - root.sidebar()->width(), 0)),
                         handle->mapToGlobal(QPointF(from + QPoint(x - root.sidebar()->width(), 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(x - root.sidebar()->width(), 0));
        return root.sidebar()->width();
    };
    EXPECT_NEAR(drag(220), 220, 3);
    EXPECT_EQ(drag(400), 240);
    EXPECT_EQ(drag(100), 170);
}

TEST_F(PagesTest, LeavingTheShortcutsPageDisarmsAndGrabsAgain)
{
    SettingsRootView root(context(), SettingsSection::shortcuts);
    auto *page = qobject_cast<ShortcutsSettingsPage *>(root.currentPage());
    ASSERT_TRUE(page);
    page->combinationButton(HotkeyAction::capture)->click();
    EXPECT_TRUE(page->recorder().isArmed());
    EXPECT_EQ(calls.suspensions, (QList<bool>{true}));
    root.select(SettingsSection::general);
    EXPECT_EQ(calls.suspensions, (QList<bool>{true, false}));
    pressKey(38, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(calls.rebinds.isEmpty()) << "no recorder listens any more";
}

double luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(PagesTest, ForcedAppearanceSwitchesThePaletteAndLabelsStayReadable)
{
    const QPalette systemPalette = QApplication::palette();
    const QByteArray oldForce = qgetenv("QUORVEL_FORCE_APPEARANCE");
    for (const Appearance forced : {Appearance::light, Appearance::dark}) {
        const bool dark = forced == Appearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        // The desktop is the other way round.
        QApplication::setPalette(Theme::widgetPalette(dark ? Appearance::light : Appearance::dark, systemPalette));
        qputenv("QUORVEL_FORCE_APPEARANCE", dark ? "dark" : "light");
        SettingsRootView root(context(), SettingsSection::shortcuts);
        root.resize(920, 900);
        root.show();
        QApplication::processEvents();
        const QImage shot = root.grab().toImage();
        const QColor background = shot.pixelColor(root.width() - 3, root.height() - 3);
        EXPECT_EQ(background.lightness() < 128, dark) << "window background " << background.name().toStdString();

        int labels = 0;
        for (QWidget *w : root.findChildren<QWidget *>()) {
            const auto *label = qobject_cast<QLabel *>(w);
            const auto *setting = qobject_cast<SettingLabel *>(w);
            if ((!label || label->text().isEmpty()) && !setting)
                continue;
            if (!w->isVisible() || w->width() < 8 || w->height() < 8)
                continue;
            const QRect area(w->mapTo(&root, QPoint()), w->size());
            if (!root.rect().contains(area))
                continue; // scrolled out of view
            // The drawn text against what is behind it: its strongest pixel.
            const QColor behind = shot.pixelColor(area.topLeft());
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, contrast(shot.pixelColor(x, y), behind));
            EXPECT_GE(best, 3.0) << (label ? label->text() : setting->title()).toStdString();
            ++labels;
        }
        EXPECT_GT(labels, 20);
    }
    QApplication::setPalette(systemPalette);
    qputenv("QUORVEL_FORCE_APPEARANCE", oldForce);
    if (oldForce.isEmpty())
        qunsetenv("QUORVEL_FORCE_APPEARANCE");
}

// --- Shortcuts page ----------------------------------------------------------------

TEST_F(PagesTest, RecordingACombination)
{
    ShortcutsSettingsPage page(context());
    page.show();
    page.combinationButton(HotkeyAction::capture)->click();
    EXPECT_EQ(page.shownCombination(HotkeyAction::capture), QStringList{QStringLiteral("按下新组合键 · Esc 不设置")});

    pressKey(38); // plain A: a modifier is needed
    ASSERT_EQ(calls.toasts.size(), 1);
    EXPECT_EQ(calls.toasts[0].first, ShortcutRules::modifierToast());
    EXPECT_EQ(calls.toasts[0].second, QStringLiteral("keyboard"));
    EXPECT_TRUE(page.recorder().isArmed());

    pressKey(39, Qt::ControlModifier | Qt::AltModifier); // Ctrl+Alt+S
    const Hotkey ctrlAltS{1, Hotkey::controlKey | Hotkey::optionKey};
    ASSERT_EQ(calls.rebinds.size(), 1);
    EXPECT_EQ(calls.rebinds[0].second, ctrlAltS);
    EXPECT_FALSE(page.recorder().isArmed());
    EXPECT_EQ(calls.suspensions, (QList<bool>{true, false})) << "grabs back before the rebind";
    EXPECT_EQ(page.shownCombination(HotkeyAction::capture), ctrlAltS.displayParts());

    // The desktop refuses: old combination kept, a toast, and the recorder arms again.
    refusedByDesktop.insert(Hotkey{0, Hotkey::controlKey | Hotkey::optionKey});
    page.combinationButton(HotkeyAction::capture)->click();
    pressKey(38, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls.toasts.last().first, ShortcutRecorder::refusedToast);
    EXPECT_EQ(page.recorder().recordingAction(), HotkeyAction::capture);
    EXPECT_EQ(settings->hotkey(HotkeyAction::capture), ctrlAltS);

    pressKey(9); // Esc: no shortcut
    EXPECT_EQ(calls.rebinds.last().second, Hotkey::cleared());
    EXPECT_EQ(page.shownCombination(HotkeyAction::capture), QStringList{QStringLiteral("未设置")});
    EXPECT_FALSE(page.isShownRed(HotkeyAction::capture));
    EXPECT_EQ(calls.suspensions.last(), false);
}

TEST_F(PagesTest, RecordingALetterAndRedRows)
{
    ShortcutsSettingsPage page(context());
    page.show();
    EXPECT_EQ(page.letterButton(HotkeyAction::captureWithTemplate)->property("quorvelShown").toStringList(),
              QStringList{QStringLiteral("B")});
    page.letterButton(HotkeyAction::pinClipboard)->click();
    pressKey(27); // r
    EXPECT_EQ(calls.toasts.last().first, ShortcutRecorder::reservedLetterToast);
    EXPECT_EQ(calls.toasts.last().second, QStringLiteral("eyedropper"));
    pressKey(11); // the é/2 key
    EXPECT_TRUE(calls.letters.isEmpty());
    EXPECT_EQ(page.recorder().recordingSelectionAction(), HotkeyAction::pinClipboard);
    pressKey(56, Qt::ControlModifier); // Ctrl+B records B
    ASSERT_EQ(calls.letters.size(), 1);
    EXPECT_EQ(calls.letters[0].second, QStringLiteral("B"));
    EXPECT_FALSE(page.recorder().isArmed());

    page.letterButton(HotkeyAction::captureWithAI)->click();
    page.combinationButton(HotkeyAction::ruler)->click(); // switches recorders
    EXPECT_FALSE(page.recorder().recordingSelectionAction());
    pressKey(9);
    EXPECT_EQ(calls.rebinds.last(), (std::pair{HotkeyAction::ruler, Hotkey::cleared()}));

    settings->update([](AppSettings &s) {
        s.shortcuts.overrides.insert(QStringLiteral("ruler"), Hotkey{7, Hotkey::cmdKey | Hotkey::shiftKey});
    });
    EXPECT_TRUE(page.isShownRed(HotkeyAction::ruler));
    EXPECT_TRUE(page.isShownRed(HotkeyAction::colorPicker));
    EXPECT_FALSE(page.isShownRed(HotkeyAction::capture));
}

// Where `text` lands when drawn in `box` of `w` with `flags`, in `top`'s
// coordinates; fails when any widget from `w` up to `top` would clip it.
void expectDrawnWhole(QWidget *w, const QRect &box, int flags, const QString &text, const QFont &font, QWidget *top)
{
    const QRect drawn = QFontMetrics(font).boundingRect(box, flags | Qt::TextSingleLine, text);
    const QRect inTop(w->mapTo(top, drawn.topLeft()), drawn.size());
    for (QWidget *a = w;; a = a->parentWidget()) {
        const QRect area(a->mapTo(top, QPoint()), a->size());
        EXPECT_TRUE(area.contains(inTop)) << '"' << text.toStdString() << "\" drawn at " << inTop.x() << ',' << inTop.y()
                                          << ' ' << inTop.width() << 'x' << inTop.height() << " but "
                                          << a->metaObject()->className() << " spans " << area.x() << ',' << area.y() << ' '
                                          << area.width() << 'x' << area.height();
        if (a == top)
            break;
    }
}

// Every cap and caption a shortcut button shows, measured as drawn.
void expectButtonShowsWhole(QAbstractButton *button, QWidget *top)
{
    ASSERT_TRUE(button);
    for (KeyCap *cap : button->findChildren<KeyCap *>())
        expectDrawnWhole(cap, cap->rect(), Qt::AlignCenter, cap->label(), KeyCap::capFont(), top);
    for (QLabel *label : button->findChildren<QLabel *>())
        expectDrawnWhole(label, label->contentsRect(), int(label->alignment()), label->text(), label->font(), top);
}

TEST_F(PagesTest, CapsAndPromptsAreDrawnWholeAtAnyWidth)
{
    // The longest combination there is, on the row with both columns.
    settings->update([](AppSettings &s) {
        s.shortcuts.overrides.insert(QStringLiteral("captureWithAI"),
                                     Hotkey{2, Hotkey::controlKey | Hotkey::optionKey | Hotkey::shiftKey | Hotkey::cmdKey});
    });
    // 540: the window's minimum width beside the widest sidebar.
    for (int width : {540, 900}) {
        SCOPED_TRACE(width);
        ShortcutsSettingsPage page(context());
        page.resize(width, 2000);
        page.show();
        QApplication::processEvents();
        for (HotkeyAction action : allHotkeyActions()) {
            SCOPED_TRACE(rawValue(action).toStdString());
            expectButtonShowsWhole(page.combinationButton(action), &page);
            if (page.letterButton(action))
                expectButtonShowsWhole(page.letterButton(action), &page);
        }
        // The prompts, the only place that says Esc clears.
        page.combinationButton(HotkeyAction::captureWithAI)->click();
        QApplication::processEvents();
        ASSERT_EQ(page.combinationButton(HotkeyAction::captureWithAI)->findChildren<QLabel *>().size(), 1);
        expectButtonShowsWhole(page.combinationButton(HotkeyAction::captureWithAI), &page);
        page.letterButton(HotkeyAction::captureWithAI)->click();
        QApplication::processEvents();
        ASSERT_EQ(page.letterButton(HotkeyAction::captureWithAI)->findChildren<QLabel *>().size(), 1);
        expectButtonShowsWhole(page.letterButton(HotkeyAction::captureWithAI), &page);
        page.recorder().stopRecording();
    }
}

// --- History page ------------------------------------------------------------------

TEST_F(PagesTest, DeleteAndClearAskFirstAndClearKeepsFiles)
{
    const QString a = writeImage(QStringLiteral("a.png"));
    const QString b = writeImage(QStringLiteral("b.png"));
    addEntry(a);
    const HistoryEntry eb = addEntry(b, HistoryKind::template_);
    HistorySettingsPage page(context());
    EXPECT_TRUE(page.summaryLabel()->text().startsWith(QStringLiteral("共 2 张 · 占用 ")));

    confirmAnswer = false;
    page.askDelete(eb);
    EXPECT_EQ(store->entries().size(), 2);
    EXPECT_TRUE(QFile::exists(b));
    confirmAnswer = true;
    page.askDelete(eb);
    EXPECT_EQ(calls.confirmTitles.last(), QStringLiteral("删除这张截图并把文件移到回收站？"));
    EXPECT_EQ(store->entries().size(), 1);
    EXPECT_FALSE(QFile::exists(b)) << "moved to the trash";
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("xdg_data_home/Trash/files"))).entryList(QDir::Files),
              QStringList{QStringLiteral("b.png")});

    page.askClear();
    EXPECT_EQ(calls.confirmTitles.last(), QStringLiteral("清空全部历史记录？已保存的图片文件不会被删除。"));
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(store->store().load().value_or(QList<HistoryEntry>{HistoryEntry{}}).size(), 0);
    EXPECT_EQ(page.summaryLabel()->text(), QStringLiteral("共 0 张 · 占用 0 KB"));
    EXPECT_EQ(page.emptyState()->title(), QStringLiteral("还没有截图记录"));
    page.searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(page.emptyState()->title(), QStringLiteral("没有匹配的记录"));
}

// Answers the next question box once it is up: Return, or a click on the named button.
void answerNextQuestion(const QString &clickButton, QString *defaultButton)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->deleteLater();
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (clickButton.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == clickButton)
                b->click();
    });
    timer->start(20);
}

TEST_F(PagesTest, DestructiveQuestionsDefaultToCancel)
{
    QString defaultButton;
    answerNextQuestion({}, &defaultButton);
    EXPECT_FALSE(confirmDestructive(nullptr, QStringLiteral("清空全部历史记录？"), QStringLiteral("清空")))
        << "Return must not clear the history";
    EXPECT_EQ(defaultButton, QStringLiteral("取消"));
    answerNextQuestion(QStringLiteral("清空"), &defaultButton);
    EXPECT_TRUE(confirmDestructive(nullptr, QStringLiteral("清空全部历史记录？"), QStringLiteral("清空")));
}

TEST_F(PagesTest, UnsafeOrMissingFilesOnlyToast)
{
    const QString good = writeImage(QStringLiteral("good.png"));
    QFile::link(good, dir.filePath(QStringLiteral("link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.png"))).constData(), 0600), 0);
    const QString launcher =
        writeFile(QStringLiteral("evil.desktop"), "[Desktop Entry]\nType=Application\nExec=sh -c 'touch pwned'\n");
    const QString text = writeFile(QStringLiteral("text.png"), "just some words, not an image\n");
    const QStringList unsafe{dir.filePath(QStringLiteral("link.png")), dir.filePath(QStringLiteral("fifo.png")), launcher,
                             text, dir.filePath(QStringLiteral("missing.png")), dir.path()};
    HistorySettingsPage page(context());
    for (const QString &path : unsafe) {
        HistoryEntry e;
        e.id = QUuid::createUuid();
        e.filePath = path;
        const int before = int(calls.toasts.size());
        page.open(e);
        page.reveal(e);
        page.copyImage(e);
        page.pin(e);
        page.reEdit(e);
        EXPECT_EQ(calls.toasts.size(), before + 5) << path.toStdString();
        for (int i = before; i < calls.toasts.size(); ++i)
            EXPECT_EQ(calls.toasts[i], (std::pair{HistorySettingsPage::missingFileToast, QStringLiteral("xmark.circle")}));
    }
    EXPECT_TRUE(calls.opened.isEmpty());
    EXPECT_TRUE(calls.revealed.isEmpty());
    EXPECT_EQ(calls.copied + calls.pinned + calls.edited, 0);

    HistoryEntry ok;
    ok.filePath = good;
    const int toasts = int(calls.toasts.size());
    page.open(ok);
    page.reveal(ok);
    page.copyImage(ok);
    page.pin(ok);
    page.reEdit(ok);
    EXPECT_EQ(calls.toasts.size(), toasts) << "success shows nothing";
    EXPECT_EQ(calls.opened, QList<QUrl>{QUrl::fromLocalFile(good)});
    EXPECT_EQ(calls.revealed, QStringList{good});
    EXPECT_EQ(calls.copied + calls.pinned + calls.edited, 3);

    // A desktop with no program for the file (or the folder) is said so, not silence.
    desktopHasHandlers = false;
    page.open(ok);
    page.reveal(ok);
    const auto noHandler = std::pair{HistorySettingsPage::noHandlerToast, QStringLiteral("xmark.circle")};
    EXPECT_EQ(calls.toasts.mid(toasts), (QList<std::pair<QString, QString>>{noHandler, noHandler}));
    AdvancedSettingsPage about(context());
    LinkRow *data = nullptr;
    for (LinkRow *row : about.findChildren<LinkRow *>())
        if (row->accessibleName() == QStringLiteral("数据目录"))
            data = row;
    ASSERT_TRUE(data);
    data->click();
    EXPECT_EQ(calls.toasts.last(), noHandler);
}

TEST_F(PagesTest, CardsSelectAndOpenAndOfferSevenEntries)
{
    const HistoryEntry e = addEntry(writeImage(QStringLiteral("card.png")));
    HistorySettingsPage page(context());
    page.resize(900, 600);
    page.show();
    const QRect card = page.grid()->cardRect(e.id);
    ASSERT_FALSE(card.isEmpty());
    QMouseEvent press(QEvent::MouseButtonPress, card.center(), page.grid()->viewport()->mapToGlobal(card.center()),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(page.grid()->viewport(), &press);
    EXPECT_EQ(page.grid()->selectedID(), e.id);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, card.center(), page.grid()->viewport()->mapToGlobal(card.center()),
                    Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(page.grid()->viewport(), &dbl);
    EXPECT_EQ(calls.opened.size(), 1);

    // Assistive technologies see each painted card as a named list item.
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(page.grid());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->role(), QAccessible::List);
    ASSERT_EQ(grid->childCount(), 1);
    QAccessibleInterface *cardItem = grid->child(0);
    EXPECT_EQ(cardItem->role(), QAccessible::ListItem);
    EXPECT_EQ(cardItem->text(QAccessible::Name), QStringLiteral("card.png"));
    EXPECT_TRUE(cardItem->state().selected);
    cardItem->actionInterface()->doAction(QStringLiteral("Open"));
    EXPECT_EQ(calls.opened.size(), 2);

    const QStringList menu = HistoryGridView::menuTitles();
    EXPECT_EQ(menu.size(), 7);
    EXPECT_EQ(menu[2], QStringLiteral("在文件管理器中显示"));
    EXPECT_EQ(menu[6], QStringLiteral("删除（移到回收站）"));
    // Only the delete entry wears the red trash of a destructive step.
    QMenu built;
    page.grid()->fillMenu(built, e);
    const QList<QAction *> actions = built.actions();
    ASSERT_EQ(actions.size(), 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(actions[i]->icon().isNull()) << i;
    const QImage trash = actions[6]->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(trash.isNull());
    int red = 0;
    for (int y = 0; y < trash.height(); ++y)
        for (int x = 0; x < trash.width(); ++x) {
            const QColor c = trash.pixelColor(x, y);
            red += c.alpha() > 128 && c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(red, 10) << "the delete entry's mark is red";
    EXPECT_EQ(page.retentionLabel()->text(), QStringLiteral("本地保留最近 200 张、30 天。"));
    settings->update([](AppSettings &s) {
        s.shortcuts.overrides.insert(QStringLiteral("history"), Hotkey{4, Hotkey::cmdKey | Hotkey::shiftKey});
    });
    EXPECT_TRUE(page.retentionLabel()->text().endsWith(Hotkey{4, Hotkey::cmdKey | Hotkey::shiftKey}.displayString()
                                                       + QStringLiteral(" 快速打开。")));
}

// --- Thumbnails ---------------------------------------------------------------------

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    const auto be32 = [&](quint32 v) { for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xff)); };
    be32(quint32(data.size()));
    const QByteArray body = QByteArray(type) + data;
    out += body;
    be32(crc32(body));
    return out;
}

TEST_F(PagesTest, ThumbnailsAreBoundedUprightAndRefuseBombs)
{
    // A tall scroll capture.
    const QString tall = writeImage(QStringLiteral("tall.png"), QSize(100, 4000));
    EXPECT_EQ(HistoryThumbnailLoader::makeThumbnail(tall).size(), QSize(8, 320));

    // A JPEG stored sideways with EXIF orientation 6 (rotate 90° clockwise):
    // left half red, right half blue, so upright the top is red.
    QImage sideways(200, 100, QImage::Format_RGB32);
    sideways.fill(Qt::blue);
    QPainter(&sideways).fillRect(0, 0, 100, 100, Qt::red);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(sideways.save(&buffer, "JPEG", 95));
    }
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) // one entry
        + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12)                          // orientation = 6
        + QByteArray("\0\0\0\0", 4);
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    jpeg.insert(2, app1);
    const QString rotated = writeFile(QStringLiteral("exif.jpg"), jpeg);
    const QImage upright = HistoryThumbnailLoader::makeThumbnail(rotated);
    ASSERT_EQ(upright.size(), QSize(100, 200));
    EXPECT_GT(qRed(upright.pixel(50, 20)), 200);
    EXPECT_GT(qBlue(upright.pixel(50, 180)), 200);

    // A 40000 × 40000 header with nothing behind it is refused before decoding.
    QByteArray ihdr;
    for (quint32 v : {40000u, 40000u})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.append(char((v >> s) & 0xff));
    ihdr.append("\x08\x06\0\0\0", 5);
    const QString bomb = writeFile(QStringLiteral("bomb.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
                                                                   + pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {}));
    EXPECT_EQ(QImageReader(bomb).size(), QSize(40000, 40000));
    EXPECT_TRUE(HistoryThumbnailLoader::makeThumbnail(bomb).isNull());

    // Through the loader: only wanted paths decode, and results arrive on our thread.
    HistoryThumbnailLoader loader;
    loader.setWanted({tall, rotated, bomb});
    ASSERT_TRUE(testsupport::waitUntil([&] { return loader.decodedCount() == 3; }, 20000));
    EXPECT_EQ(loader.thumbnail(tall)->height(), 320);
    EXPECT_TRUE(loader.thumbnail(bomb)->isNull());
    EXPECT_FALSE(loader.thumbnail(dir.filePath(QStringLiteral("never-asked.png"))));

    // Cards that leave the view before their turn are not decoded.
    QSet<QString> many;
    const QString big = writeImage(QStringLiteral("scroll0.png"), QSize(800, 8000));
    for (int i = 1; i < 10; ++i) {
        const QString copy = dir.filePath(QStringLiteral("scroll%1.png").arg(i));
        QFile::copy(big, copy);
        many << copy;
    }
    HistoryThumbnailLoader scrolling;
    scrolling.setWanted(many);
    scrolling.setWanted({tall});
    ASSERT_TRUE(testsupport::waitUntil([&] { return scrolling.pendingJobs() == 0; }, 60000));
    EXPECT_TRUE(scrolling.thumbnail(tall));
    EXPECT_LT(scrolling.decodedCount(), 5) << "at most the jobs already running when the view moved, and the one in view";
}

// --- General, screenshot and about pages ------------------------------------------------

TEST_F(PagesTest, GeneralPageSwitchesAndScreenAccess)
{
    GeneralSettingsPage page(context());
    auto box = [&](const QString &name) {
        for (QCheckBox *b : page.findChildren<QCheckBox *>())
            if (b->accessibleName() == name)
                return b;
        return static_cast<QCheckBox *>(nullptr);
    };
    box(QStringLiteral("开机自动启动"))->click();
    EXPECT_EQ(calls.launchAtLogin, QList<bool>{true});
    box(QStringLiteral("截图提示音"))->click();
    EXPECT_FALSE(settings->settings().general.playSound);
    box(QStringLiteral("保持后台运行"))->click();
    EXPECT_FALSE(settings->settings().general.keepRunningInBackground);

    const auto subtitle = [&] {
        for (SettingLabel *l : page.findChildren<SettingLabel *>())
            if (l->title() == QStringLiteral("读取屏幕"))
                return l->subtitle().value_or(QString());
        return QString();
    };
    EXPECT_EQ(subtitle(), QStringLiteral("无法读取屏幕（需要 X11 会话）"));
    screenAccess = true;
    page.refreshScreenAccess();
    EXPECT_EQ(subtitle(), QStringLiteral("可以读取屏幕，截图与录屏可用"));
    // "可用" comes with its green check mark.
    page.show();
    QLabel *available = nullptr;
    for (QLabel *l : page.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("可用"))
            available = l;
    ASSERT_TRUE(available);
    EXPECT_TRUE(available->isVisible());
    QLabel *mark = nullptr;
    for (QLabel *l : available->parentWidget()->findChildren<QLabel *>())
        if (!l->pixmap().isNull())
            mark = l;
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    // Linux has no permission and no switch to turn on: the page reads as such
    // in both states.
    const QStringList forbidden = testsupport::otherPlatformWords() << QStringLiteral("权限") << QStringLiteral("开关");
    for (bool access : {false, true}) {
        screenAccess = access;
        page.refreshScreenAccess();
        const QStringList read = testsupport::readAloud(&page);
        EXPECT_TRUE(read.contains(QStringLiteral("打开截图引导…"))) << read.join(" | ").toStdString();
        for (const QString &text : read)
            for (const QString &word : forbidden)
                EXPECT_FALSE(text.contains(word)) << text.toStdString();
    }
    const QImage drawn = mark->grab().toImage();
    int green = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            green += c.green() > 150 && c.red() < 120 && c.blue() < 140;
        }
    EXPECT_GT(green, 10);
}

TEST_F(PagesTest, ScreenshotPageFolderChooserAndPickers)
{
    ScreenshotSettingsPage page(context());
    EXPECT_EQ(page.folderLabel()->accessibleName(), QStringLiteral("~/Pictures/Quorvel"));
    int changes = 0;
    QObject::connect(settings.get(), &SettingsManager::changed, [&] { ++changes; });
    page.chooseSaveFolder(); // cancelled
    EXPECT_EQ(calls.chooserStarts, QStringList{dir.path() + QStringLiteral("/Pictures/Quorvel")});
    EXPECT_EQ(changes, 0);
    chosenFolder = dir.filePath(QStringLiteral("shots"));
    page.chooseSaveFolder();
    EXPECT_EQ(settings->settings().screenshot.saveDirectory, *chosenFolder);
    EXPECT_EQ(page.folderLabel()->accessibleName(), *chosenFolder);

    emit page.formatPicker()->selectionChanged(QStringLiteral("jpeg"));
    EXPECT_EQ(settings->settings().screenshot.defaultFormat, ImageFormat::jpeg);
    emit page.delayPicker()->selectionChanged(10);
    EXPECT_EQ(settings->settings().screenshot.delayedCaptureSeconds, 10);
    settings->update([](AppSettings &s) { s.screenshot.delayedCaptureSeconds = 7; });
    EXPECT_EQ(page.delayPicker()->selectedIndex(), -1) << "an edited value highlights nothing";
    EXPECT_EQ(settings->settings().screenshot.delayedCaptureSeconds, 7);
}

TEST_F(PagesTest, AboutPageRowsFollowTheBuild)
{
    SettingsContext c = context();
    c.version = QStringLiteral("1.4.2");
    c.buildNumber = QStringLiteral("57");
    c.dataDirectory = dir.filePath(QStringLiteral("data"));
    {
        AdvancedSettingsPage page(c);
        EXPECT_EQ(page.versionLabel()->text(), QStringLiteral("1.4.2 (57)"));
        // In the secondary style, below the name.
        EXPECT_EQ(page.versionLabel()->palette().color(QPalette::WindowText),
                  SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(&page)));
        QStringList names;
        for (QAbstractButton *b : page.findChildren<QAbstractButton *>())
            names << b->accessibleName();
        EXPECT_EQ(names, QStringList{QStringLiteral("数据目录")}) << "no update address, website or mail: hidden";
        page.findChildren<QAbstractButton *>().first()->click();
        EXPECT_EQ(calls.revealed, QStringList{c.dataDirectory});
    }
    c.version.clear();
    c.buildNumber.clear();
    c.updatesConfigured = true;
    c.websiteUrl = QUrl(QStringLiteral("https://example.org"));
    c.supportEmail = QStringLiteral("help@example.org");
    int checks = 0;
    c.checkForUpdates = [&] { ++checks; };
    AdvancedSettingsPage page(c);
    EXPECT_EQ(page.versionLabel()->text(), QStringLiteral("- (0)"));
    for (QAbstractButton *b : page.findChildren<QAbstractButton *>()) {
        if (b->accessibleName() == QStringLiteral("检查更新") || b->accessibleName() == QStringLiteral("反馈与支持")
            || b->accessibleName() == QStringLiteral("官网"))
            b->click();
    }
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(calls.opened.contains(QUrl(QStringLiteral("mailto:help@example.org"))));
    EXPECT_TRUE(calls.opened.contains(QUrl(QStringLiteral("https://example.org"))));
    bool hasToggle = false;
    for (QCheckBox *b : page.findChildren<QCheckBox *>())
        hasToggle |= b->accessibleName() == QStringLiteral("启动时检查更新");
    EXPECT_TRUE(hasToggle);
}

} // namespace

