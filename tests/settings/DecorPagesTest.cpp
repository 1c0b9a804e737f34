// The template and watermark pages offscreen over a private profile: scenarios
// as tables of steps, edits that must both reach the file, previews that are
// the renderer's output, logo import and the custom fields.
#include "../decor/DecorTestSupport.h"
#include "support/TestSupport.h"

#include "decor/TemplateManager.h"
#include "decor/TemplateRenderer.h"
#include "decor/WatermarkManager.h"
#include "decor/WatermarkRenderer.h"
#include "core/CustomTextVariables.h"
#include "platform/XdgPaths.h"
#include "settings/CustomFieldsSection.h"
#include "settings/DecorPageDialogs.h"
#include "settings/LogoImport.h"
#include "settings/SettingsPageFactory.h"
#include "settings/SettingsRootView.h"
#include "settings/TemplateCanvasPreview.h"
#include "settings/TemplateCard.h"
#include "settings/TemplateEditorSections.h"
#include "settings/TemplateSettingsPage.h"
#include "settings/WatermarkLibraryRow.h"
#include "settings/WatermarkPreview.h"
#include "settings/WatermarkSettingsPage.h"
#include "ui/ColorPresetRow.h"
#include "ui/QtTranslations.h"
#include "ui/SettingLabel.h"
#include "ui/StatusTag.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSlider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextDocument>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using decortest::FixedVariables;

// Lets queued rebuilds and deferred deletes run.
void settle()
{
    // Three rounds, so that work queued while one round runs still gets its turn. Each round runs
    // pending events and then the deletes posted by deleteLater.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Holds a private profile for one test: the XDG folders, the defaults file and the settings. The
// templates and watermarks files live in the same temporary folder, which is removed when the
// profile goes.
struct Profile
{
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    InMemorySecretStore secrets;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<TemplateManager> templates;
    std::unique_ptr<WatermarkManager> watermarks;
    FixedVariables variables;
    // The dialogs' answers and what they were asked.
    bool confirmAnswer = true;
    QStringList confirmTitles; // the questions asked
    QStringList confirmWindowTitles;
    std::optional<QString> chosenFile;

    // The order matters. The XDG folders are redirected before any store exists, settings need the
    // defaults, and both managers need the settings. The unique_ptrs let the constructor build
    // them in that order.
    Profile()
    {
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        templates = std::make_unique<TemplateManager>(*settings, dir.filePath(QStringLiteral("templates.json")));
        watermarks = std::make_unique<WatermarkManager>(*settings, dir.filePath(QStringLiteral("watermarks.json")));
    }
    // Replaces the real dialogs with lambdas, so no window opens. confirmDelete records the window
    // title and the question, then returns confirmAnswer. chooseImageFile returns chosenFile,
    // where nullopt acts as a cancelled chooser.
    DecorPageDialogs dialogs()
    {
        DecorPageDialogs d;
        d.confirmDelete = [this](QWidget *, const QString &title, const QString &question) {
            confirmWindowTitles << title;
            confirmTitles << question;
            return confirmAnswer;
        };
        d.chooseImageFile = [this](QWidget *) { return chosenFile; };
        return d;
    }
    // Reads the JSON array as it is on disk in the profile folder. A file that cannot be opened
    // gives an empty array, so a count of 0 may also mean the file is missing.
    QJsonArray storedArray(const char *name) const
    {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
    }
};

// --- Watermark page ---------------------------------------------------------------

struct WatermarkView
{
    // Row names in the order the page lists them.
    QStringList rows;
    QString tagged;   // the row wearing "默认", "" for none
    QString selected; // the row with the check mark
    QString header;   // "" without editor
    QString defaultLabel;
};

// Collects the page's visible state from its widgets. Any selected row must also show its check
// mark, which is checked on the spot.
WatermarkView viewOf(WatermarkSettingsPage &page)
{
    WatermarkView v;
    for (WatermarkLibraryRow *row : page.rows()) {
        v.rows << row->nameLabel()->text();
        // isVisibleTo(row) judges the tag relative to its row, so this works even for a page that
        // was never shown.
        if (row->defaultTag()->isVisibleTo(row))
            v.tagged = row->nameLabel()->text();
        if (row->isSelected()) {
            EXPECT_TRUE(row->checkmark()->isVisibleTo(row));
            v.selected = row->nameLabel()->text();
        }
    }
    // The header stays empty when the page has no editor, as happens once the library is empty.
    v.header = page.hasEditor() ? page.editorHeader()->text() : QString();
    v.defaultLabel = page.defaultLabel()->text();
    return v;
}

// Returns the first row whose shown name matches, or nullptr. Callers that dereference the result
// expect the name to be listed.
WatermarkLibraryRow *rowNamed(WatermarkSettingsPage &page, const QString &name)
{
    for (WatermarkLibraryRow *row : page.rows())
        if (row->nameLabel()->text() == name)
            return row;
    return nullptr;
}

// Each step acts, lets queued work run, then compares the whole view and the questions asked. The
// steps build on each other, starting from the four presets of a new profile.
TEST(WatermarkSettingsPage, ScenariosStepByStep)
{
    Profile p;
    WatermarkSettingsPage page(*p.watermarks, *p.settings, p.dialogs());
    page.resize(640, 900);
    const QStringList presets{QStringLiteral("默认水印"), QStringLiteral("原创作品"), QStringLiteral("公司资料"),
                              QStringLiteral("动态水印")};
    const auto edit = [](const QString &s) { return QStringLiteral("编辑「") + s + QStringLiteral("」"); };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        WatermarkView expected;
        QStringList askedTitles = {};
    };
    const QString original = QStringLiteral("原创作品");
    const QString untitled = QStringLiteral("未命名水印");
    // Each expected view lists rows, tagged row, selected row, header and default label, in that
    // order. Worked example: deleting 公司资料 while it is the default leaves no tag, and the label
    // falls back to the first row, 默认水印.
    const QList<Step> steps{
        {"a fresh install", [] {}, {presets, original, original, edit(original), original}},
        {"new watermark: listed last, selected",
         [&] { page.createWatermark(); },
         {presets + QStringList{untitled}, original, untitled, edit(untitled), original}},
        {"set another default",
         [&] { rowNamed(page, QStringLiteral("公司资料"))->onSetDefault(); },
         {presets + QStringList{untitled}, QStringLiteral("公司资料"), untitled, edit(untitled), QStringLiteral("公司资料")}},
        {"cancel deleting the default",
         [&] {
             // A refused dialog must leave the library and the default untouched, yet the question
             // is still recorded.
             p.confirmAnswer = false;
             page.requestDelete(rowNamed(page, QStringLiteral("公司资料"))->watermark());
         },
         {presets + QStringList{untitled}, QStringLiteral("公司资料"), untitled, edit(untitled), QStringLiteral("公司资料")},
         {QStringLiteral("删除水印「公司资料」？")}},
        {"delete the default through the dialog: no default, the first one named",
         [&] {
             p.confirmAnswer = true;
             page.requestDelete(rowNamed(page, QStringLiteral("公司资料"))->watermark());
         },
         {QStringList{presets.at(0), presets.at(1), presets.at(3), untitled}, QString(), untitled, edit(untitled),
          presets.at(0)},
         {QStringLiteral("删除水印「公司资料」？")}},
        {"a spaces-only name is listed as untitled; the dialog shows it raw",
         [&] {
             // Stores a name of three spaces. The list shows 未命名水印 for it, while the question
             // quotes the stored name raw.
             WatermarkModel w = page.selectedWatermark().value();
             w.name = QStringLiteral("   ");
             p.watermarks->update(w);
             p.confirmAnswer = false;
             page.requestDelete(w);
         },
         {QStringList{presets.at(0), presets.at(1), presets.at(3), untitled}, QString(), untitled, edit(untitled),
          presets.at(0)},
         {QStringLiteral("删除水印「   」？")}},
        {"delete the selected one: the editor falls back to the first",
         [&] {
             p.confirmAnswer = true;
             // Deleting the selected watermark moves the selection and the editor to the first
             // remaining row.
             page.requestDelete(page.selectedWatermark().value());
         },
         {QStringList{presets.at(0), presets.at(1), presets.at(3)}, QString(), presets.at(0), edit(presets.at(0)),
          presets.at(0)},
         {QStringLiteral("删除水印「   」？")}},
    };
    for (const Step &step : steps) {
        // Cleared before each step, so askedTitles holds only the questions that step caused.
        p.confirmTitles.clear();
        step.act();
        settle();
        const WatermarkView v = viewOf(page);
        EXPECT_EQ(v.rows, step.expected.rows) << step.what;
        EXPECT_EQ(v.tagged, step.expected.tagged) << step.what;
        EXPECT_EQ(v.selected, step.expected.selected) << step.what;
        EXPECT_EQ(v.header, step.expected.header) << step.what;
        EXPECT_EQ(v.defaultLabel, step.expected.defaultLabel) << step.what;
        EXPECT_EQ(p.confirmTitles, step.askedTitles) << step.what;
        // After every step, no delete may still be waiting on the page.
        EXPECT_FALSE(page.pendingDelete()) << step.what;
    }
    // The settings file agrees with what the page shows.
    p.defaults->reload();
    // Reread from disk: the stored default ID is empty and three watermarks remain, matching the
    // last step's view.
    EXPECT_FALSE(p.settings->settings().watermark.defaultWatermarkID);
    EXPECT_EQ(p.storedArray("watermarks.json").size(), 3);

    // Emptied library: only the first two sections, "无".
    for (const WatermarkModel &w : QList<WatermarkModel>(p.watermarks->watermarks()))
        page.requestDelete(w);
    // The loop above iterates a copy, since each delete changes the manager's list. confirmAnswer
    // is still true, so every delete goes through.
    settle();
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_FALSE(page.hasEditor());
    EXPECT_EQ(page.defaultLabel()->text(), QStringLiteral("无"));
}

// Hover-only controls appear after an enter event. The default row never offers set-default, and
// the trash button asks before deleting.
TEST(WatermarkSettingsPage, HoverControlsAndTheRowsOwnButtons)
{
    Profile p;
    WatermarkSettingsPage page(*p.watermarks, *p.settings, p.dialogs());
    page.show();
    WatermarkLibraryRow *other = rowNamed(page, QStringLiteral("公司资料"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->setDefaultButton()->isVisibleTo(other)) << "not clickable without hover";
    EXPECT_FALSE(other->deleteButton()->isVisibleTo(other));
    // A synthetic enter event at a point inside the row triggers the row's hover handling without
    // moving a real mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(other, &enter);
    EXPECT_TRUE(other->setDefaultButton()->isVisibleTo(other));
    EXPECT_TRUE(other->deleteButton()->isVisibleTo(other));
    EXPECT_EQ(other->deleteButton()->accessibleName(), QStringLiteral("删除水印"));

    // The trash button goes through the dialog (after its own click has returned).
    p.confirmAnswer = false;
    // settle() lets the request reach the recorded dialog before the checks read what was asked.
    other->deleteButton()->click();
    settle();
    EXPECT_EQ(p.confirmTitles, QStringList{QStringLiteral("删除水印「公司资料」？")});
    EXPECT_EQ(p.confirmWindowTitles, QStringList{QStringLiteral("删除水印")});
    // Refused: all four presets remain.
    EXPECT_EQ(p.watermarks->watermarks().size(), 4);
    p.confirmAnswer = true;
    // The row is looked up again rather than reused, since the settle above can rebuild the rows.
    rowNamed(page, QStringLiteral("公司资料"))->deleteButton()->click();
    settle();
    EXPECT_EQ(p.watermarks->watermarks().size(), 3);

    // The default row wears the tag, hovered or not, and no set-default button.
    WatermarkLibraryRow *def = rowNamed(page, QStringLiteral("原创作品"));
    QApplication::sendEvent(def, &enter);
    EXPECT_TRUE(def->defaultTag()->isVisibleTo(def));
    EXPECT_FALSE(def->setDefaultButton()->isVisibleTo(def));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(def, &leave);
    // After the leave event, the hover-only trash button hides again.
    EXPECT_FALSE(def->deleteButton()->isVisibleTo(def));

    // A click on the row selects it.
    WatermarkLibraryRow *first = page.rows().first();
    // A left click in the middle of the first row must make it the edited one.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    settle();
    EXPECT_EQ(page.editorHeader()->text(), QStringLiteral("编辑「默认水印」"));
}

// Each control writes only its own field of the stored record. Two edits made back to back
// therefore both survive.
TEST(WatermarkSettingsPage, EditorWritesOneFieldOfTheStoredRecord)
{
    Profile p;
    WatermarkSettingsPage page(*p.watermarks, *p.settings, p.dialogs());
    page.resize(640, 900);
    page.show();
    const QUuid id = page.selectedWatermark()->id;

    // Two edits with no redraw in between: the second starts from the stored record.
    {
        // With the manager's signals blocked, the page is not refilled after its first write. The
        // second edit must start from the record in the manager, not from stale form state.
        const QSignalBlocker quiet(p.watermarks.get());
        emit page.textField()->textEdited(QStringLiteral("机密 {{用户名}}"));
        // Emitted directly with a double, so the opacity carries the exact fraction 0.29.
        emit page.opacitySlider()->valueChanged(0.29);
    }
    page.hide(); // writes what waits for the coalesced save
    // Finds the record in the file by ID. It compares the brace-less UUID case-insensitively.
    const QJsonArray stored = p.storedArray("watermarks.json");
    const auto storedOf = [&stored, &id]() {
        for (const QJsonValue &v : stored)
            if (v.toObject().value(QStringLiteral("id")).toString().compare(id.toString(QUuid::WithoutBraces),
                                                                             Qt::CaseInsensitive) == 0)
                return v.toObject();
        return QJsonObject();
    };
    EXPECT_EQ(storedOf().value(QStringLiteral("text")).toString(), QStringLiteral("机密 {{用户名}}"));
    EXPECT_DOUBLE_EQ(storedOf().value(QStringLiteral("opacity")).toDouble(), 0.29);

    // Setting an identical list must not signal. The explicit changed() then makes the page refill
    // from the store. 0.29 × 100 lands just under 29 in double arithmetic, so a truncating label
    // would read 28%.
    p.watermarks->setWatermarks(QList<WatermarkModel>(p.watermarks->watermarks())); // no change: nothing happens
    emit p.watermarks->changed();
    EXPECT_EQ(page.opacityLabel()->text(), QStringLiteral("29%")) << "rounded, not 28%";
    EXPECT_EQ(page.textField()->text(), QStringLiteral("机密 {{用户名}}"));

    // Position and colour.
    page.positionPicker()->setCurrentIndex(page.positionPicker()->findText(title(WatermarkPosition::bottomRight)));
    emit page.positionPicker()->activated(page.positionPicker()->currentIndex());
    emit page.colorRow()->colorHexChanged(QStringLiteral("#FF3B30"));
    const WatermarkModel now = *page.selectedWatermark();
    EXPECT_EQ(now.position, WatermarkPosition::bottomRight);
    EXPECT_EQ(now.colorHex, QStringLiteral("#FF3B30"));
    EXPECT_EQ(now.text, QStringLiteral("机密 {{用户名}}"));
    // The preview shows exactly the record that is now selected, the earlier text edit included.
    EXPECT_EQ(page.preview()->watermark(), now);

    // A field filled from the store does not write back.
    int writes = 0;
    // Counts changed signals from here on. A programmatic setText is not textEdited, so filling
    // the form from the store must not write anything.
    QObject::connect(p.watermarks.get(), &WatermarkManager::changed, [&writes] { ++writes; });
    page.nameField()->setText(QStringLiteral("改名"));
    EXPECT_EQ(writes, 0);
}

// --- Previews -----------------------------------------------------------------------

QImage grabbed(QWidget &widget)
{
    // Converts every grab to one premultiplied ARGB32 format, so pixel comparisons do not depend
    // on the screen's format.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The preview must equal the renderer's own output for the same template, given the same
// placeholder capture and the widget's device pixel ratio.
TEST(DecorPreviews, TemplatePreviewIsTheRenderersOutput)
{
    FixedVariables variables;
    TemplateModel t;
    t.name = QStringLiteral("预览 {{日期}}");
    t.subtitle = QStringLiteral("副标题");
    t.background = TemplateBackground::gradient(QStringLiteral("#1B1D2C"), QStringLiteral("#2B2741"));
    t.border = TemplateBorder{2, 12, QStringLiteral("#FF3B30")};
    t.shadow = TemplateShadow{24, 0.25, 8};
    t.padding = 20;
    TemplateCanvasPreview preview(t);
    preview.resize(480, 320);
    // The expected image is rendered at the same device pixel ratio the widget uses.
    const double ratio = preview.devicePixelRatioF();
    const auto expected = renderTemplateImage(
        TemplateCanvasPreview::placeholderCapture(ratio, effectiveAppearance(&preview)), t, ratio);
    ASSERT_TRUE(expected);
    QImage shown = preview.renderedImage();
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, *expected);

    // And on screen, pixel for pixel where it is drawn unscaled.
    const QRect where = preview.imageRect().toRect();
    ASSERT_EQ(where.size(), expected->size());
    EXPECT_EQ(grabbed(preview).copy(where), expected->convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Too wide for 360 points: fitted, keeping the proportions.
    t.padding = 60;
    preview.setTemplate(t);
    EXPECT_DOUBLE_EQ(preview.imageRect().width(), 360);
    EXPECT_NEAR(preview.imageRect().height() / 360, double(preview.renderedImage().height()) / preview.renderedImage().width(), 1e-9);
}

// The watermark preview is the renderer's output drawn over a window mockup the size of
// windowRect. Comparing against the bare mockup shows that the watermark was actually drawn.
TEST(DecorPreviews, WatermarkPreviewIsTheRenderersOutputOverTheMockup)
{
    FixedVariables variables;
    WatermarkModel w;
    w.text = QStringLiteral("© {{用户名}}");
    w.position = WatermarkPosition::bottomLeft;
    w.opacity = 0.8;
    w.fontSize = 22;
    w.colorHex = QStringLiteral("#FF3B30");
    WatermarkPreview preview(w);
    preview.resize(520, 300);
    const double ratio = preview.devicePixelRatioF();
    const QImage mockup = WatermarkPreview::windowMockup(preview.windowRect().size(), ratio, effectiveAppearance(&preview));
    const auto expected = renderWatermarkImage(mockup, w, ratio);
    ASSERT_TRUE(expected);
    QImage shown = preview.renderedImage();
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, *expected);
    EXPECT_NE(shown, mockup) << "the watermark is drawn";

    // The font size takes part, as in the output.
    WatermarkModel bigger = w;
    // Changing only the font size must change the preview, as it changes the real output.
    bigger.fontSize = 40;
    preview.setWatermark(bigger);
    EXPECT_NE(preview.renderedImage(), *expected);
    EXPECT_EQ(preview.caption(), QStringLiteral("仅供：Ada Lovelace · 2026-03-04"));
}

// --- Template page ------------------------------------------------------------------

TemplateModel named(const char *name, bool chrome = true)
{
    // Builds a template from a new model's defaults with the given name. chrome = false makes it
    // one of the background templates.
    TemplateModel t;
    t.name = QString::fromUtf8(name);
    t.showsChrome = chrome;
    return t;
}

struct TemplateView
{
    QStringList main, backgrounds;
    QString selected, defaultCard, defaultLabel, editorHeader;
};

// Gathers the names of both sections in page order, plus the selected card and the card showing
// the default tag. It also reads the default label and the editor header, which is empty when
// there is no editor.
TemplateView viewOf(TemplateSettingsPage &page)
{
    TemplateView v;
    // Each pair couples a section's cards with the list to fill, so both sections share one loop.
    for (auto [cards, names] : {std::pair{page.mainCards(), &v.main}, std::pair{page.backgroundCards(), &v.backgrounds}})
        for (TemplateCard *card : cards) {
            *names << card->templ().name;
            if (card->isSelected())
                v.selected = card->templ().name;
            if (card->defaultTag()->isVisibleTo(card))
                v.defaultCard = card->templ().name;
        }
    v.defaultLabel = page.defaultLabel()->text();
    v.editorHeader = page.editor() ? page.editor()->header()->text() : QString();
    return v;
}

// Steps run in order on one page. Each step states the view afterwards and whether settings were
// written, which is counted through SettingsManager::changed.
TEST(TemplateSettingsPage, GalleryScenarios)
{
    Profile p;
    const TemplateModel a = named("A"), b = named("B"), bg = named("纯色", false);
    p.templates->setTemplates({bg, a, b});
    // A is made the default before the page exists, so the page starts with it tagged.
    p.settings->update([&](AppSettings &s) { s.template_.defaultTemplateID = a.id; });
    TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
    page.resize(700, 1200);
    settle();
    const auto header = [](const char *n) { return QStringLiteral("编辑「") + QString::fromUtf8(n) + QStringLiteral("」"); };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        TemplateView expected;
        bool settingsWritten;
    };
    int writes = 0;
    QObject::connect(p.settings.get(), &SettingsManager::changed, [&writes] { ++writes; });
    // Looks a template up by name in the manager's current list, for templates the page created
    // whose IDs the test does not know. An unknown name gives a new default TemplateModel.
    const auto find = [&](const char *name) {
        for (const TemplateModel &t : p.templates->templates())
            if (t.name == QString::fromUtf8(name))
                return t;
        return TemplateModel();
    };
    // First step: with nothing picked, the editor takes the first stored template, 纯色, even though
    // it sits in the background section.
    const QList<Step> steps{
        {"nothing picked: the first of the list is edited, even from the backgrounds", [] {},
         {{"A", "B"}, {"纯色"}, "纯色", "A", "A", header("纯色")}, false},
        {"pick B", [&] { page.select(b.id); }, {{"A", "B"}, {"纯色"}, "B", "A", "A", header("B")}, false},
        {"duplicate the background: it stays a background, selection kept",
         [&] { page.duplicate(bg); },
         {{"A", "B"}, {"纯色", "纯色 副本"}, "B", "A", "A", header("B")}, false},
        {"cancel deleting A", [&] {
             // A refused delete keeps every card and the default as they were.
             p.confirmAnswer = false;
             page.requestDelete(a);
         }, {{"A", "B"}, {"纯色", "纯色 副本"}, "B", "A", "A", header("B")}, false},
        {"delete one that is neither default nor edited: no settings write", [&] {
             // This template is neither the default nor the edited one, so deleting it must not
             // touch the settings: writes stays 0.
             p.confirmAnswer = true;
             page.requestDelete(find("纯色 副本"));
         }, {{"A", "B"}, {"纯色"}, "B", "A", "A", header("B")}, false},
        {"delete the default: no badge, the label names the first",
         [&] { page.requestDelete(a); },
         {{"B"}, {"纯色"}, "B", "", "纯色", header("B")}, true},
        {"delete the edited one: the editor moves to the first",
         [&] { page.requestDelete(find("B")); },
         {{}, {"纯色"}, "纯色", "", "纯色", header("纯色")}, false},
        {"new twice: both untitled, each selected",
         [&] {
             // Two new templates, both named 未命名模板. The later one ends up selected, which is
             // checked after the loop.
             page.createTemplate();
             page.createTemplate();
         },
         {{"未命名模板", "未命名模板"}, {"纯色"}, "未命名模板", "", "纯色", header("未命名模板")}, false},
        {"set a default from the card", [&] { page.mainCards().first()->onSetDefault(); },
         {{"未命名模板", "未命名模板"}, {"纯色"}, "未命名模板", "未命名模板", "未命名模板", header("未命名模板")}, true},
    };
    for (const Step &step : steps) {
        // writes is reset before each step, so settingsWritten reflects only that step.
        writes = 0;
        step.act();
        settle();
        const TemplateView v = viewOf(page);
        EXPECT_EQ(v.main, step.expected.main) << step.what;
        EXPECT_EQ(v.backgrounds, step.expected.backgrounds) << step.what;
        EXPECT_EQ(v.selected, step.expected.selected) << step.what;
        EXPECT_EQ(v.defaultCard, step.expected.defaultCard) << step.what;
        EXPECT_EQ(v.defaultLabel, step.expected.defaultLabel) << step.what;
        EXPECT_EQ(v.editorHeader, step.expected.editorHeader) << step.what;
        // Worked example: deleting the default A clears the default ID, which is a settings write.
        // Deleting B, which is only being edited, writes nothing.
        EXPECT_EQ(writes > 0, step.settingsWritten) << step.what;
        EXPECT_FALSE(page.pendingDelete()) << step.what;
    }
    // The second new template is the selected one (the last card).
    EXPECT_TRUE(page.mainCards().last()->isSelected());
    // Three stored: 纯色 and the two new templates.
    EXPECT_EQ(p.storedArray("templates.json").size(), 3);
}

// An empty list gives no cards, no background section, no editor and 无 as the default, but the
// custom fields section still exists. A list holding only a background template still gets an
// editor.
TEST(TemplateSettingsPage, EmptyAndBackgroundOnlyLists)
{
    Profile p;
    p.templates->setTemplates({});
    // The default is cleared too, so it names no template.
    p.settings->update([](AppSettings &s) { s.template_.defaultTemplateID.reset(); });
    TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
    settle();
    EXPECT_TRUE(page.mainCards().isEmpty());
    EXPECT_FALSE(page.hasBackgroundSection());
    EXPECT_FALSE(page.editor());
    EXPECT_EQ(page.defaultLabel()->text(), QStringLiteral("无"));
    EXPECT_TRUE(page.customFields());

    p.templates->setTemplates({named("底色", false)});
    settle();
    EXPECT_TRUE(page.mainCards().isEmpty());
    EXPECT_EQ(page.backgroundCards().size(), 1);
    ASSERT_TRUE(page.editor());
    EXPECT_EQ(page.editor()->header()->text(), QStringLiteral("编辑「底色」"));
}

// Covers the hover button and the card menu. Set-default writes the settings, copy appends "B 副本"
// at the end, and delete asks first.
TEST(TemplateSettingsPage, CardHoverAndMenu)
{
    Profile p;
    const TemplateModel a = named("A"), b = named("B");
    p.templates->setTemplates({a, b});
    p.settings->update([&](AppSettings &s) { s.template_.defaultTemplateID = a.id; });
    TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
    page.resize(700, 1200);
    page.show();
    settle();
    TemplateCard *cardB = page.mainCards().at(1);
    EXPECT_FALSE(cardB->setDefaultButton()->isVisibleTo(cardB));
    // The same synthetic enter event as in the watermark test shows the hover button.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(cardB, &enter);
    EXPECT_TRUE(cardB->setDefaultButton()->isVisibleTo(cardB));
    cardB->setDefaultButton()->click();
    settle();
    EXPECT_EQ(p.settings->settings().template_.defaultTemplateID, b.id);
    // Card B keeps index 1 after the rebuild and now wears the default tag.
    EXPECT_TRUE(page.mainCards().at(1)->defaultTag()->isVisibleTo(page.mainCards().at(1)));

    // The menu: 设为默认, 复制, separator, 删除 (asks first).
    QList<QAction *> items = cardB->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("复制"));
    EXPECT_TRUE(items.at(2)->isSeparator());
    items.at(1)->trigger();
    settle();
    EXPECT_EQ(p.templates->templates().last().name, QStringLiteral("B 副本"));
    p.confirmAnswer = false;
    // The cards are rebuilt after the copy, so the menu is fetched from the current card.
    page.mainCards().at(1)->menu()->actions().at(3)->trigger();
    settle();
    EXPECT_EQ(p.confirmTitles, QStringList{QStringLiteral("删除模板「B」？")});
    EXPECT_EQ(p.confirmWindowTitles, QStringList{QStringLiteral("删除模板")});
    // Refused: A, B and the copy all remain.
    EXPECT_EQ(p.templates->templates().size(), 3);

    // A click on the card edits it.
    TemplateCard *copy = page.mainCards().at(2);
    // The copy is the third card. A click inside it makes it the edited template.
    QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(copy->width() / 2, copy->height() - 4));
    settle();
    EXPECT_EQ(page.editor()->header()->text(), QStringLiteral("编辑「B 副本」"));
}

// --- Template editor ----------------------------------------------------------------

struct EditorFixture
{
    // Sets up one template, 模板, with no border and a non-default shadow, made default and shown in
    // a page. stored() reads the first template from the manager, not from the file.
    Profile p;
    TemplateModel start = named("模板");
    std::unique_ptr<TemplateSettingsPage> page;
    EditorFixture()
    {
        // The template is changed before setTemplates, so the stored copy starts without a border,
        // as the first SwitchRules step expects.
        start.border.reset();
        start.shadow = TemplateShadow{10, 0.5, 3};
        p.templates->setTemplates({start});
        p.settings->update([&](AppSettings &s) { s.template_.defaultTemplateID = start.id; });
        page = std::make_unique<TemplateSettingsPage>(*p.templates, *p.settings, p.dialogs());
        page->resize(700, 1400);
        settle();
    }
    TemplateEditorSections &editor() { return *page->editor(); }
    TemplateModel stored() { return p.templates->templates().first(); }
};

// Steps run in order on the same form. Each checks the stored record after settle and that the
// editor object was not replaced.
TEST(TemplateEditorSections, SwitchRules)
{
    EditorFixture f;
    TemplateEditorSections &e = f.editor();
    struct Step
    {
        const char *what;
        std::function<void()> act;
        std::function<void(const TemplateModel &)> check;
    };
    const QList<Step> steps{
        {"no border: the corner row shows 8", [] {},
         [&](const TemplateModel &t) {
             EXPECT_FALSE(t.border);
             EXPECT_EQ(e.cornerLabel()->text(), QStringLiteral("8 px"));
             EXPECT_FALSE(e.borderSwitch()->isChecked());
         }},
        {"moving the corner slider makes an invisible border", [&] { emit e.cornerSlider()->valueChanged(16.7); },
         [&](const TemplateModel &t) {
             // Moving the corner slider while there is no border creates one of width 0 with
             // colour #E0E0E0. This stores the radius while the switch stays off, and the label
             // truncates 16.7 to 16 px.
             EXPECT_EQ(t.border, (TemplateBorder{0, 16.7, QStringLiteral("#E0E0E0")}));
             EXPECT_FALSE(e.borderSwitch()->isChecked());
             EXPECT_EQ(e.cornerLabel()->text(), QStringLiteral("16 px"));
         }},
        {"border on keeps the radius", [&] { e.borderSwitch()->click(); },
         [&](const TemplateModel &t) { EXPECT_EQ(t.border, (TemplateBorder{1, 16.7, QStringLiteral("#E0E0E0")})); }},
        {"border off leaves a zero-width border", [&] { e.borderSwitch()->click(); },
         [&](const TemplateModel &t) { EXPECT_EQ(t.border, (TemplateBorder{0, 16.7, QStringLiteral("#E0E0E0")})); }},
        {"shadow off", [&] { e.shadowSwitch()->click(); }, [](const TemplateModel &t) { EXPECT_FALSE(t.shadow); }},
        {"shadow on again resets it", [&] { e.shadowSwitch()->click(); },
         [](const TemplateModel &t) { EXPECT_EQ(t.shadow, (TemplateShadow{24, 0.25, 8})); }},
        {"chips: switch 时间 on, it goes last", [&] { e.fieldChips().at(1)->click(); },
         [](const TemplateModel &t) {
             // Switching a chip on appends its name after the three names already on, instead of
             // keeping the built-in order.
             EXPECT_EQ(t.enabledFields, (QStringList{QStringLiteral("日期"), QStringLiteral("用户名"),
                                                     QStringLiteral("设备名称"), QStringLiteral("时间")}));
         }},
        {"a chip off removes every occurrence",
         [&] {
             // edit() adds a second 日期 directly. Turning the chip off must remove both copies.
             e.edit([](TemplateModel &t) { t.enabledFields << QStringLiteral("日期"); });
             e.fieldChips().at(0)->click();
         },
         [](const TemplateModel &t) { EXPECT_FALSE(t.enabledFields.contains(QStringLiteral("日期"))); }},
        {"background preset", [&] { e.backgroundSwatches().at(3)->click(); },
         [&](const TemplateModel &t) {
             // The fourth swatch sets that preset as the background and becomes the only checked
             // swatch; swatch 0 is checked to be off.
             EXPECT_EQ(t.background, templateBackgroundPresets().at(3));
             EXPECT_TRUE(e.backgroundSwatches().at(3)->isChecked());
             EXPECT_FALSE(e.backgroundSwatches().at(0)->isChecked());
         }},
        {"the padding label truncates", [&] { emit e.paddingSlider()->valueChanged(0.6); },
         [&](const TemplateModel &t) {
             EXPECT_DOUBLE_EQ(t.padding, 0.6);
             // 0.6 is stored as is, while the label drops the fraction.
             EXPECT_EQ(e.paddingLabel()->text(), QStringLiteral("0 px"));
         }},
        {"the name is stored untrimmed; empty leaves the brackets",
         [&] { emit e.nameField()->textEdited(QString()); },
         [&](const TemplateModel &t) {
             // An empty name is stored unchanged, and the header shows empty brackets.
             EXPECT_EQ(t.name, QString());
             EXPECT_EQ(e.header()->text(), QStringLiteral("编辑「」"));
         }},
    };
    for (const Step &step : steps) {
        step.act();
        settle();
        SCOPED_TRACE(step.what);
        // SCOPED_TRACE tags failures inside check with the step's description.
        step.check(f.stored());
        EXPECT_EQ(f.page->editor(), &e) << "the same form stays";
    }
}

// " 日期 " trims to a built-in and adds no chip, while both 站点 fields get chips. The chips follow
// templateFieldChoices: six in all.
TEST(TemplateEditorSections, ChipsFollowTheCustomFields)
{
    EditorFixture f;
    f.p.settings->update([](AppSettings &s) {
        s.customFields = {CustomField{QUuid::createUuid(), QStringLiteral(" 日期 "), QStringLiteral("x")},
                          CustomField{QUuid::createUuid(), QStringLiteral("站点"), QStringLiteral("a")},
                          CustomField{QUuid::createUuid(), QStringLiteral("站点"), QStringLiteral("b")}};
    });
    settle();
    QStringList labels;
    for (QPushButton *chip : f.editor().fieldChips())
        labels << chip->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("{{日期}}"), QStringLiteral("{{时间}}"), QStringLiteral("{{用户名}}"),
                                   QStringLiteral("{{设备名称}}"), QStringLiteral("{{站点}}"), QStringLiteral("{{站点}}")}));
    // Clicking the first 站点 chip stores the name once. The second 站点 chip then shows checked too,
    // since both read the same name.
    f.editor().fieldChips().at(4)->click();
    settle();
    EXPECT_EQ(f.stored().enabledFields.count(QStringLiteral("站点")), 1);
    EXPECT_TRUE(f.editor().fieldChips().at(5)->isChecked()) << "both chips switch the same name";
}

TEST(TemplateEditorSections, TwoEditsWithoutARedrawBothReachTheFile)
{
    EditorFixture f;
    f.page->show();
    {
        // Nothing redraws between the two changes.
        const QSignalBlocker quiet(f.p.templates.get());
        // Both edits go through while the manager's signals are blocked, so the form is never
        // refilled between them.
        emit f.editor().nameField()->textEdited(QStringLiteral("新名字"));
        emit f.editor().paddingSlider()->valueChanged(42);
    }
    f.page->hide(); // writes what waits for the coalesced save
    // Reads the file rather than the manager, so it checks what the flushed save wrote.
    const QJsonObject stored = f.p.storedArray("templates.json").first().toObject();
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("新名字"));
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("padding")).toDouble(), 42);
}

TEST(TemplateEditorSections, DeleteAsksFirstAndClearsTheDefault)
{
    EditorFixture f;
    const TemplateModel other = named("另一个");
    f.p.templates->add(other);
    settle();
    f.p.confirmAnswer = false;
    // The editor's delete button goes through the same recorded confirm dialog as the gallery.
    f.editor().deleteButton()->click();
    settle();
    EXPECT_EQ(f.p.confirmTitles, QStringList{QStringLiteral("删除模板「模板」？")});
    EXPECT_EQ(f.p.templates->templates().size(), 2);
    // Refused: both templates remain and the default still names 模板.
    EXPECT_EQ(f.p.settings->settings().template_.defaultTemplateID, f.start.id);

    f.p.confirmAnswer = true;
    f.editor().deleteButton()->click();
    settle();
    ASSERT_EQ(f.p.templates->templates().size(), 1);
    // After the delete, the default ID is empty and no template is picked. The editor falls back
    // to the remaining 另一个.
    EXPECT_FALSE(f.p.settings->settings().template_.defaultTemplateID) << "no default naming nothing";
    EXPECT_FALSE(f.page->editingID());
    EXPECT_EQ(f.page->editor()->header()->text(), QStringLiteral("编辑「另一个」"));

    // Duplicate keeps editing the original.
    f.editor().duplicateButton()->click();
    settle();
    // Duplicating appends "另一个 副本" while the editor stays on 另一个.
    EXPECT_EQ(f.p.templates->templates().last().name, QStringLiteral("另一个 副本"));
    EXPECT_EQ(f.page->editor()->header()->text(), QStringLiteral("编辑「另一个」"));

    // Header and footer off moves it to the backgrounds.
    f.editor().chromeSwitch()->click();
    settle();
    // The edited template moves from the main cards to the background cards, and the editor
    // follows it. The copy stays among the main cards.
    EXPECT_EQ(f.page->backgroundCards().size(), 1);
    EXPECT_EQ(f.page->mainCards().size(), 1);
    EXPECT_EQ(f.page->editor()->header()->text(), QStringLiteral("编辑「另一个」"));
    EXPECT_FALSE(f.page->editor()->chromeSwitch()->isChecked());
}

// Slider steps change the manager at once but reach the file at most once per interval. An add,
// the page's destruction and the manager's destruction each write a pending change right away.
TEST(TemplateEditorSections, ADragWritesTheFileAtMostEveryIntervalAndOnQuitOrTeardown)
{
    EditorFixture f;
    const auto storedPadding = [&f] {
        return f.p.storedArray("templates.json").first().toObject().value(QStringLiteral("padding")).toDouble();
    };
    const double before = storedPadding();
    // A drag of many steps with no event processed in between: nothing written yet.
    for (int step = 1; step <= 30; ++step)
        emit f.editor().paddingSlider()->valueChanged(step);
    // Thirty emissions with no turn of the event loop leave the file as it was.
    EXPECT_DOUBLE_EQ(storedPadding(), before);
    EXPECT_DOUBLE_EQ(f.stored().padding, 30) << "the manager holds the change at once";
    // The interval's write brings the last value.
    EXPECT_TRUE(testsupport::waitUntil([&] { return storedPadding() == 30; }, 10000));

    // An add writes the pending change with it.
    emit f.editor().paddingSlider()->valueChanged(12);
    // add() writes the file at once and takes the pending padding of 12 with it, with no wait for
    // the interval.
    f.p.templates->add(named("又一个"));
    EXPECT_DOUBLE_EQ(storedPadding(), 12);

    // A manager that goes with a change pending writes it.
    emit f.editor().paddingSlider()->valueChanged(7);
    f.page.reset(); // the page flushes on its way out...
    EXPECT_DOUBLE_EQ(storedPadding(), 7);
    // updateDeferringSave changes the watermark in the manager only. Destroying the manager must
    // still write it to the file.
    WatermarkModel w = f.p.watermarks->watermarks().first();
    w.name = QStringLiteral("改过");
    f.p.watermarks->updateDeferringSave(w);
    f.p.watermarks.reset(); // ...and so does the manager
    EXPECT_EQ(f.p.storedArray("watermarks.json").first().toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("改过"));
}

// --- Logo import --------------------------------------------------------------------

QString writeFile(const QString &path, qint64 size)
{
    // With size 0, writes a real 8×8 red PNG. Any other size makes a zero-filled file of that many
    // bytes through resize, with no image in it.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    if (size == 0) {
        image.save(&f, "PNG");
    } else {
        f.resize(size);
    }
    return path;
}

// Imports through the editor's button. The copy lands in Logos under the app data folder with an
// upper-case UUID name and the source's extension, and the folder has mode 0700.
TEST(LogoImport, CopiesSafelyIntoThePrivateFolder)
{
    EditorFixture f;
    const QString logos = XdgPaths::appDataDir() + QStringLiteral("/Logos");
    ASSERT_EQ(logosFolder(), logos);
    const QString source = writeFile(f.p.dir.filePath(QStringLiteral("brand.JPG")), 0);

    f.p.chosenFile = source;
    f.editor().chooseLogoButton()->click();
    settle();
    const std::optional<QString> first = f.stored().logoPath;
    ASSERT_TRUE(first);
    const QFileInfo copy(*first);
    EXPECT_EQ(copy.absolutePath(), logos);
    // The pattern accepts upper-case hex in the UUID's 8-4-4-4-12 groups, followed by the ".JPG"
    // of brand.JPG kept as typed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.JPG$"))
                    .match(copy.fileName())
                    .hasMatch())
        << copy.fileName().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(logos).constData(), &st), 0);
    // Only the owner's read, write and search bits may be set on the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(f.editor().logoThumbnail()->isVisibleTo(f.page.get()));
    EXPECT_EQ(f.editor().chooseLogoButton()->text(), QStringLiteral("更换…"));

    // A second import keeps the first copy; removing keeps both.
    f.editor().chooseLogoButton()->click();
    settle();
    // A second import of the same file gets a new name. Removing the logo then clears logoPath but
    // leaves both copies on disk.
    EXPECT_NE(f.stored().logoPath, first);
    f.editor().removeLogoButton()->click();
    settle();
    EXPECT_FALSE(f.stored().logoPath);
    EXPECT_EQ(QDir(logos).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(f.editor().chooseLogoButton()->text(), QStringLiteral("选择图片…"));

    // Refused sources change nothing: a FIFO (without blocking), a folder, 25 MB, a missing file.
    const QString fifo = f.p.dir.filePath(QStringLiteral("pipe.png"));
    // mkfifo creates a named pipe. Opening one for reading waits for a writer, so the timer below
    // shows the import does not stall on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 25 × 1024 × 1024 = 26214400 zero bytes under a .png name.
    const QString big = writeFile(f.p.dir.filePath(QStringLiteral("big.png")), 25 * 1024 * 1024);
    for (const QString &bad : {fifo, f.p.dir.path(), big, f.p.dir.filePath(QStringLiteral("missing.png"))}) {
        f.p.chosenFile = bad;
        QElapsedTimer clock;
        clock.start();
        // importLogo is called directly instead of through the button, and chosenFile supplies the
        // chooser's answer.
        f.editor().importLogo();
        EXPECT_LT(clock.elapsed(), 10000) << "never waits on the source";
        EXPECT_FALSE(f.stored().logoPath) << bad.toStdString();
    }
    // The refused sources add no file; the two earlier copies are still all there is.
    EXPECT_EQ(QDir(logos).entryList(QDir::Files).size(), 2);

    // A cancelled chooser changes nothing.
    f.p.chosenFile.reset();
    // A nullopt from the chooser acts as a cancel and must leave logoPath empty.
    f.editor().importLogo();
    EXPECT_FALSE(f.stored().logoPath);
}

TEST(LogoImport, NeverReplacesAFileAndLeavesNoPartialCopy)
{
    QTemporaryDir dir;
    const QString source = writeFile(dir.filePath(QStringLiteral("a")), 0);
    const QString folder = dir.filePath(QStringLiteral("data/Logos"));
    // data/Logos does not exist yet, so a successful import has to create it.
    const auto copied = importLogoFile(source, folder);
    ASSERT_TRUE(copied);
    // The source "a" has no suffix, so the copy gets .png, and its bytes equal the source's.
    EXPECT_TRUE(copied->endsWith(QStringLiteral(".png")));
    QFile a(source), b(*copied);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // The Logos path taken by a file: refused, nothing written, the reason logged.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A 3-byte file sits where the folder would go, so no folder can be created there.
    writeFile(blocked, 3);
    // static, so the capture-less lambda below can reach it; only a lambda without captures
    // converts to the QtMessageHandler function pointer.
    static QStringList logged;
    logged.clear();
    // Keeps only critical messages, each prefixed with its category and a space.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &c, const QString &m) {
        if (type == QtCriticalMsg)
            logged << QString::fromLatin1(c.category) + QLatin1Char(' ') + m;
    });
    EXPECT_FALSE(importLogoFile(source, blocked));
    // Restores the earlier handler at once, so later tests log as before.
    qInstallMessageHandler(previous);
    // Exactly one critical line. It starts with the settings category and "Logo import failed: ",
    // followed by the reason.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("com.quorvel.Quorvel.Settings Logo import failed: ")))
        << logged.first().toStdString();
    // An existing folder that we may not write to: refused, nothing left behind.
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(locked).constData(), 0500);
    // chmod 0500 removes the owner's write bit. A root process can still write, so the check runs
    // only when access() reports no write permission.
    if (::access(QFile::encodeName(locked).constData(), W_OK) != 0) { // not root
        EXPECT_FALSE(importLogoFile(source, locked));
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files).isEmpty());
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

// --- Custom fields ------------------------------------------------------------------

TEST(CustomFieldsSection, StoredAsTypedPublishedTrimmedOneWritePerKeystroke)
{
    EditorFixture f;
    CustomFieldsSection &fields = *f.page->customFields();
    // Finds the add button by its text among the page's buttons; the last match wins.
    QPushButton *add = nullptr;
    for (QPushButton *b : f.page->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("添加字段"))
            add = b;
    ASSERT_TRUE(add);
    add->click();
    settle();
    ASSERT_EQ(fields.rows().size(), 1);
    // A new field starts with an empty name in the settings.
    EXPECT_EQ(f.p.settings->settings().customFields.first().name, QString());

    int changes = 0;
    QObject::connect(f.p.settings.get(), &SettingsManager::changed, [&changes] { ++changes; });
    QLineEdit *name = fields.rows().first().name;
    name->setFocus();
    // Four keystrokes (space, a, b, space) each write the settings once.
    QTest::keyClicks(name, QStringLiteral(" ab "));
    EXPECT_EQ(changes, 4) << "one write per keystroke";
    // Reloading from disk makes the check read the stored JSON. The name there keeps its spaces.
    f.p.defaults->reload();
    const QJsonArray stored =
        f.p.defaults->value(UserDefaults::settingsKey).toObject().value(QStringLiteral("customFields")).toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral(" ab ")) << "untrimmed";
    QTest::keyClicks(fields.rows().first().value, QStringLiteral("v"));
    // Once a value is typed, the variable is published under the trimmed name "ab".
    EXPECT_EQ(customTextVariables().value(QStringLiteral("ab")), QStringLiteral("v")) << "published trimmed";
    // The field still holds " ab ", so the page does not refill it from the store while the user
    // types.
    EXPECT_EQ(name->text(), QStringLiteral(" ab ")) << "typing is not echoed back";

    // Removing the only field stores an empty list.
    fields.rows().first().remove->click();
    settle();
    EXPECT_TRUE(fields.rows().isEmpty());
    EXPECT_TRUE(f.p.settings->settings().customFields.isEmpty());
    // Setting a field that no longer exists writes nothing.
    changes = 0;
    // setName with a new UUID matches no field, so nothing is written.
    fields.setName(QStringLiteral("x"), QUuid::createUuid());
    EXPECT_EQ(changes, 0);
}

// --- Inside the settings window --------------------------------------------------------

TEST(DecorPages, ShownForTheirSectionsOfTheSettingsWindow)
{
    Profile p;
    // As the app registers them.
    SettingsPageFactory::registerPage(SettingsSection::templates, [&p](const SettingsContext &) {
        return new TemplateSettingsPage(*p.templates, *p.settings, p.dialogs());
    });
    SettingsPageFactory::registerPage(SettingsSection::watermarks, [&p](const SettingsContext &) {
        return new WatermarkSettingsPage(*p.watermarks, *p.settings, p.dialogs());
    });
    SettingsContext context;
    context.settings = p.settings.get();
    SettingsRootView root(context, SettingsSection::templates);
    root.resize(940, 640);
    root.show();
    settle();
    EXPECT_TRUE(qobject_cast<TemplateSettingsPage *>(root.currentPage()));
    auto *templates = qobject_cast<TemplateSettingsPage *>(root.currentPage());
    ASSERT_TRUE(templates);
    // An edit waiting for its coalesced write is written when the window shows another section.
    emit templates->editor()->paddingSlider()->valueChanged(33);
    // Switching sections must flush the waiting change, so 33 is in the file right after.
    root.select(SettingsSection::watermarks);
    settle();
    EXPECT_DOUBLE_EQ(p.storedArray("templates.json").first().toObject().value(QStringLiteral("padding")).toDouble(), 33);
    auto *watermarks = qobject_cast<WatermarkSettingsPage *>(root.currentPage());
    ASSERT_TRUE(watermarks);
    // The watermark page lists the four presets of a new profile.
    EXPECT_EQ(watermarks->rows().size(), 4);
    root.hide();
    settle();
    // Empty functions unregister both pages, since the factories hold a reference to p, which ends
    // with this test.
    SettingsPageFactory::registerPage(SettingsSection::templates, {});
    SettingsPageFactory::registerPage(SettingsSection::watermarks, {});
}

// --- Hint line on the pages -----------------------------------------------------------

TEST(DecorPages, HintLinesFollowTheShortcuts)
{
    Profile p;
    WatermarkSettingsPage watermarks(*p.watermarks, *p.settings, p.dialogs());
    TemplateSettingsPage templates(*p.templates, *p.settings, p.dialogs());
    // The default subtitles name the overlay letters C and B, with no global hot key part.
    EXPECT_EQ(watermarks.autoApplyLabel()->subtitle(), QStringLiteral("框选后按 C 时使用；工具栏内只切换启用与否。"));
    EXPECT_EQ(templates.autoApplyLabel()->subtitle(), QStringLiteral("框选后按 B 时使用；工具栏中只做快速选择。"));
    // An empty override for the template action clears its letter. The subtitle switches to the
    // line pointing at the shortcut settings without any settle, so it follows the change
    // directly.
    p.settings->update([](AppSettings &s) {
        s.shortcuts.selectionOverrides[rawValue(HotkeyAction::captureWithTemplate)] = QString();
    });
    EXPECT_EQ(templates.autoApplyLabel()->subtitle(), QStringLiteral("全局键可在 设置 › 快捷键 绑定；工具栏中只做快速选择。"));

    // The switch writes the setting.
    templates.autoApplySwitch()->click();
    EXPECT_FALSE(p.settings->settings().template_.autoApply);
    watermarks.autoApplySwitch()->click();
    EXPECT_FALSE(p.settings->settings().watermark.autoApply);
}

} // namespace

// --- Names, chips and dialogs show what the user typed ------------------------------

namespace {

// What a screen reader reads: Qt reads the text of markup it takes for rich text.
QString readAloud(QWidget *w)
{
    // The widget's accessible Name, or empty when Qt gives no interface for the widget.
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// What a tooltip shows: Qt renders a tooltip that looks like markup.
QString shownToolTip(const QWidget *w)
{
    // Plain text is returned as is. Text that Qt::mightBeRichText takes for markup is rendered
    // through QTextDocument and read back as plain text, as the tooltip would show it.
    if (!Qt::mightBeRichText(w->toolTip()))
        return w->toolTip();
    QTextDocument document;
    document.setHtml(w->toolTip());
    return document.toPlainText();
}

// The label lays out every character as typed: taken as markup it would
// be narrower (tags gone) or hold an image.
::testing::AssertionResult drawsVerbatim(QLabel *label, const QString &text)
{
    // Three checks. The label's text must be the name itself, and the accessible name must read it
    // unless an explicit accessibleName is set. The size hint must also be at least as wide as the
    // raw text in the label's font.
    if (label->text() != text)
        return ::testing::AssertionFailure() << "shows " << label->text().toStdString();
    if (readAloud(label) != text && label->accessibleName().isEmpty())
        return ::testing::AssertionFailure() << "reads " << readAloud(label).toStdString();
    // horizontalAdvance measures every raw character, tags and ampersands included. A label that
    // rendered markup would lay out narrower than this.
    const int needed = QFontMetrics(label->font()).horizontalAdvance(text);
    if (label->sizeHint().width() < needed)
        return ::testing::AssertionFailure() << "laid out " << label->sizeHint().width() << " wide, the text needs "
                                             << needed;
    return ::testing::AssertionSuccess();
}

// Names that look like markup: one with a bold tag, one that is an image tag, and one with an
// ampersand.
const QStringList markupNames{QStringLiteral("公司<b>资料</b>"), QStringLiteral("<img src=\"logo.png\">"),
                              QStringLiteral("A&B")};

} // namespace

// For each markup-like name, a fresh profile holds one template with that name as the default. The
// card label, the default label and the editor header must show it verbatim, while tooltip and
// screen reader give it back unchanged.
TEST(DecorNames, TemplateNamesAreShownAsTyped)
{
    for (const QString &name : markupNames) {
        Profile p;
        TemplateModel t;
        t.name = name;
        p.templates->setTemplates({t});
        p.settings->update([&](AppSettings &s) { s.template_.defaultTemplateID = t.id; });
        TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
        page.resize(900, 1400);
        page.show();
        settle();
        ASSERT_EQ(page.mainCards().size(), 1);
        TemplateCard *card = page.mainCards().first();
        EXPECT_TRUE(drawsVerbatim(card->nameLabel(), name)) << name.toStdString();
        EXPECT_EQ(shownToolTip(card->nameLabel()), name);
        EXPECT_EQ(readAloud(card), name);
        EXPECT_TRUE(drawsVerbatim(page.defaultLabel(), name)) << name.toStdString();
        ASSERT_TRUE(page.editor());
        EXPECT_TRUE(drawsVerbatim(page.editor()->header(), QStringLiteral("编辑「") + name + QStringLiteral("」")))
            << name.toStdString();
    }
}

// The same checks for watermarks, after renaming the first preset and making it the default.
TEST(DecorNames, WatermarkNamesAreShownAsTyped)
{
    for (const QString &name : markupNames) {
        Profile p;
        WatermarkModel w = p.watermarks->watermarks().first();
        w.name = name;
        p.watermarks->update(w);
        p.settings->update([&](AppSettings &s) { s.watermark.defaultWatermarkID = w.id; });
        WatermarkSettingsPage page(*p.watermarks, *p.settings, p.dialogs());
        page.resize(700, 1400);
        page.show();
        settle();
        WatermarkLibraryRow *row = rowNamed(page, name);
        ASSERT_TRUE(row) << name.toStdString();
        EXPECT_TRUE(drawsVerbatim(row->nameLabel(), name)) << name.toStdString();
        EXPECT_TRUE(drawsVerbatim(page.defaultLabel(), name)) << name.toStdString();
        EXPECT_TRUE(drawsVerbatim(page.editorHeader(), QStringLiteral("编辑「") + name + QStringLiteral("」")))
            << name.toStdString();
    }
}

// The box needs a short window title and the question as plain text. It must offer 删除 and 取消,
// sorted before comparing, with a default button that has the reject role.
TEST(DecorDialogs, DeleteQuestionHasAShortTitleAndTheQuestionAsPlainText)
{
    for (const QString &name : markupNames) {
        const QString question = QStringLiteral("删除模板「") + name + QStringLiteral("」？");
        const auto box = makeDeleteQuestion(nullptr, QStringLiteral("删除模板"), question);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("删除模板"));
        // qt_msgbox_label is the object name QMessageBox gives its text label.
        auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(text);
        EXPECT_EQ(readAloud(text), question);
        EXPECT_TRUE(drawsVerbatim(text, question));
        QStringList buttons;
        for (QAbstractButton *b : box->buttons())
            buttons << readAloud(b);
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("删除"), QStringLiteral("取消")}));
        EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
    }
}

TEST(DecorDialogs, LogoChooserStartsInThePicturesFolderInChinese)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir().mkpath(pictures));
    std::unique_ptr<QFileDialog> dialog;
    {
        // The chooser is created while a QtTranslationScope is alive, and the checks below read
        // labels fixed at creation.
        QtTranslationScope chinese;
        dialog = makeLogoChooser(nullptr);
    }
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(pictures).canonicalPath());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择图片"));
    // Without the Qt catalogue only the folder and the title can be checked; the translated labels
    // are skipped.
    if (!qtTranslationsAvailable())
        GTEST_SKIP() << "the system has no Qt Chinese catalogue";
    // Qt's own labels of the dialog come from the catalogue.
    auto *fileType = dialog->findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    ASSERT_TRUE(fileType);
    const QString text = fileType->text();
    EXPECT_NE(text, QStringLiteral("Files of type:"));
    // U+4E00 starts the CJK Unified Ideographs block, so a character at or above it shows the
    // label is not the English text.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00; }))
        << text.toStdString();
}

// QPushButton text treats & as a mnemonic marker. A verbatim "{{A&B}}" chip must therefore be
// wider than "{{AB}}" and look different from it.
TEST(TemplateEditorSections, ChipsShowAmpersandsVerbatim)
{
    EditorFixture f;
    f.p.settings->update([](AppSettings &s) {
        s.customFields = {CustomField{QUuid::createUuid(), QStringLiteral("A&B"), QStringLiteral("x")},
                          CustomField{QUuid::createUuid(), QStringLiteral("AB"), QStringLiteral("y")}};
    });
    settle();
    // Four built-ins plus two custom fields, so index 4 is A&B and index 5 is AB.
    ASSERT_EQ(f.editor().fieldChips().size(), 6);
    QPushButton *ampersand = f.editor().fieldChips().at(4);
    QPushButton *plain = f.editor().fieldChips().at(5);
    EXPECT_EQ(readAloud(ampersand), QStringLiteral("{{A&B}}"));
    // Drawn with its "&": wider than "{{AB}}" and not the same picture.
    EXPECT_GT(ampersand->sizeHint().width(), plain->sizeHint().width());
    ampersand->resize(ampersand->sizeHint());
    // plain is resized to the ampersand chip's size, so the two grabs match in size and differ
    // only in what is drawn.
    plain->resize(ampersand->sizeHint());
    EXPECT_NE(grabbed(*ampersand), grabbed(*plain));
    ampersand->click();
    settle();
    // The stored field name keeps the ampersand.
    EXPECT_TRUE(f.stored().enabledFields.contains(QStringLiteral("A&B")));
}

TEST(TemplateEditorSections, PreviewFollowsTheCustomFields)
{
    EditorFixture f;
    f.p.settings->update([](AppSettings &s) {
        s.customFields = {CustomField{QUuid::createUuid(), QStringLiteral("网址"), QStringLiteral("example.org")}};
    });
    settle();
    // Switches 网址 on in the template, so its value appears in the preview footer.
    f.editor().setField(QStringLiteral("网址"), true);
    settle();
    const QImage withField = f.editor().preview()->renderedImage();
    // Deleting the field takes its value out of the footer, as out of the output.
    f.p.settings->update([](AppSettings &s) { s.customFields.clear(); });
    settle();
    const QImage without = f.editor().preview()->renderedImage();
    // Removing the custom field must change the preview.
    EXPECT_NE(without, withField);
    const double ratio = f.editor().preview()->devicePixelRatioF();
    // The preview after removal equals the renderer's output for the stored template, with the
    // same placeholder capture and device pixel ratio.
    const auto expected = renderTemplateImage(
        TemplateCanvasPreview::placeholderCapture(ratio, effectiveAppearance(f.editor().preview())), f.stored(), ratio);
    ASSERT_TRUE(expected);
    QImage shown = without;
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, *expected);
}

TEST(DecorLooks, SwatchesEdgeToEdgePreviewsAndCards)
{
    EditorFixture f;
    f.page->show();
    settle();
    // Background tiles (26 points, inset 4 in their buttons) are 8 points apart.
    const QList<QPushButton *> swatches = f.editor().backgroundSwatches();
    ASSERT_EQ(swatches.size(), 4);
    for (int i = 1; i < swatches.size(); ++i) {
        // Each tile is its button's geometry shrunk by 4 on every side. QRect::right() is
        // inclusive, hence the -1. Worked example: a 26-wide tile spanning 4..29 followed by one
        // starting at 38 gives 38 - 29 - 1 = 8.
        const QRect before = swatches.at(i - 1)->geometry().adjusted(4, 4, -4, -4);
        const QRect after = swatches.at(i)->geometry().adjusted(4, 4, -4, -4);
        EXPECT_EQ(after.left() - before.right() - 1, 8) << i;
    }
    // The preview fills its section's box: no row insets around the checkerboard.
    QWidget *preview = f.editor().preview();
    // The preview's geometry equals its parent frame's contentsRect, so nothing sits between the
    // checkerboard and the frame.
    EXPECT_EQ(preview->geometry(), static_cast<QFrame *>(preview->parentWidget())->contentsRect());
    WatermarkSettingsPage watermarks(*f.p.watermarks, *f.p.settings, f.p.dialogs());
    watermarks.resize(700, 1400);
    watermarks.show();
    settle();
    EXPECT_EQ(watermarks.preview()->geometry(),
              static_cast<QFrame *>(watermarks.preview()->parentWidget())->contentsRect());

    // "删除" in the card's menu carries the red trash symbol.
    TemplateCard *card = f.page->mainCards().first();
    // Index 3 holds 删除, just after the separator.
    QAction *remove = card->menu()->actions().at(3);
    ASSERT_EQ(remove->text(), QStringLiteral("删除"));
    const QImage icon = remove->icon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    // Scans rows for the first nearly opaque pixel (alpha above 200) and takes its colour. That
    // colour must be red-dominant, with red more than twice green.
    QColor ink;
    for (int y = 0; y < icon.height() && !ink.isValid(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > 200) {
                ink = icon.pixelColor(x, y);
                break;
            }
    ASSERT_TRUE(ink.isValid());
    EXPECT_GT(ink.red(), 2 * ink.green());
}

TEST(DecorLooks, LongTemplateNamesEndInAnEllipsis)
{
    Profile p;
    const QString longName = QStringLiteral("一个非常非常非常非常非常非常非常非常长的模板名称");
    TemplateModel t;
    t.name = longName;
    p.templates->setTemplates({t});
    TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
    page.resize(520, 900);
    page.show();
    settle();
    TemplateCard *card = page.mainCards().first();
    QLabel *label = card->nameLabel();
    // Precondition: the label is narrower than the full name, so eliding has to happen.
    ASSERT_LT(label->width(), QFontMetrics(label->font()).horizontalAdvance(longName));
    // U+2026 is the ellipsis. The elided text must fit the label's width, while the card still
    // reads the full name aloud.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(readAloud(card), longName);
    // Wider: more of the name shows.
    const QString narrow = label->text();
    page.resize(1200, 900);
    settle();
    // On a wider page the elided text keeps more characters.
    EXPECT_GT(page.mainCards().first()->nameLabel()->text().size(), narrow.size());
}
TEST(DecorLooks, TheHoverButtonReadsOverAnyBackground)
{
    // Its end sits over the template's frame; a dark frame must not swallow it.
    Profile p;
    TemplateModel dark = named("深色");
    dark.background = TemplateBackground::solid(QStringLiteral("#101010"));
    p.templates->setTemplates({dark, named("其他")});
    // The other template is the default, so the dark card shows the set-default button when
    // hovered.
    p.settings->update([&](AppSettings &s) { s.template_.defaultTemplateID = p.templates->templates().at(1).id; });
    TemplateSettingsPage page(*p.templates, *p.settings, p.dialogs());
    page.resize(700, 900);
    page.show();
    settle();
    TemplateCard *card = page.mainCards().first();
    // setHovered puts the card in its hover state without any event.
    card->setHovered(true);
    settle();
    ASSERT_TRUE(card->setDefaultButton()->isVisible());
    const QImage shot = grabbed(*card);
    const QRect badge = card->setDefaultButton()->geometry();
    const int placeholderRight = int(card->thumbnailRect().right()) - 20; // the frame lies beyond it
    // The strip starts just right of placeholderRight and ends 2 short of the button's right edge.
    // It is inset 2 from the button's top and bottom, so it covers only the part of the button
    // over the frame.
    const QRect frameSide(placeholderRight + 1, badge.top() + 2, badge.right() - placeholderRight - 2,
                          badge.height() - 4);
    int lightest = 0, darkest = 255;
    for (int y = frameSide.top(); y <= frameSide.bottom(); ++y)
        for (int x = frameSide.left(); x <= frameSide.right(); ++x) {
            const int g = qGray(shot.pixel(x, y));
            lightest = std::max(lightest, g);
            darkest = std::min(darkest, g);
        }
    // A grey spread above 120 between the lightest and darkest pixels in the strip shows the
    // button stands out over the dark frame.
    EXPECT_GT(lightest - darkest, 120) << "the label's end stands out where it crosses the frame";
}
