// Start-up of the template and watermark libraries in a private data folder:
// seeding, the one-time gradient presets, the retired preset, old records,
// unreadable files kept aside and default ids.
#include "DecorTestSupport.h"
#include "decor/TemplateManager.h"
#include "decor/WatermarkManager.h"

#include <gtest/gtest.h>

using namespace decortest;

namespace {
TemplateModel chromeTemplate(const QString &name)
{
    TemplateModel t;
    t.name = name;
    t.border = TemplateBorder{1, 12, QStringLiteral("#E0E0E0")};
    return t;
}
QList<TemplateModel> storedTemplates(const Profile &p)
{
    return JSONFileStore<QList<TemplateModel>>(p.file("templates.json")).load().value_or(QList<TemplateModel>{});
}
QList<WatermarkModel> storedWatermarks(const Profile &p)
{
    return JSONFileStore<QList<WatermarkModel>>(p.file("watermarks.json")).load().value_or(QList<WatermarkModel>{});
}
QStringList names(const QList<TemplateModel> &list)
{
    QStringList out;
    for (const auto &t : list)
        out << t.name;
    return out;
}
} // namespace

TEST(TemplateManagerStartUp, EmptyProfileGetsEightTemplatesAndTheFirstAsDefault)
{
    Profile p;
    TemplateManager m(p.settings, p.file("templates.json"));
    EXPECT_EQ(names(m.templates()), (QStringList{"技术分享", "深色简约", "公司资料", "靛紫渐变", "落日渐变", "海洋渐变",
                                                 "森林渐变", "石墨底"}));
    ASSERT_TRUE(m.defaultTemplate());
    EXPECT_EQ(m.defaultTemplate()->name, QStringLiteral("技术分享"));
    EXPECT_EQ(p.settings.settings().template_.defaultTemplateID, m.templates().first().id);
    EXPECT_TRUE(p.settings.settings().template_.beautifySeeded);
    EXPECT_EQ(storedTemplates(p), m.templates());

    // A second start reads the same library back and changes nothing.
    const QByteArray before = p.read("templates.json");
    TemplateManager again(p.settings, p.file("templates.json"));
    EXPECT_EQ(again.templates(), m.templates());
    EXPECT_EQ(p.read("templates.json"), before);
}

TEST(TemplateManagerStartUp, GradientPresetsOnlyOncePerUser)
{
    const struct
    {
        const char *what;
        bool storedPlain;
        bool seeded;
        int expected;
    } rows[] = {
        {"flag unset, only chrome templates: five appended", false, false, 6},
        {"flag unset, a plain template already: nothing appended", true, false, 1},
        {"flag set: nothing appended", false, true, 1},
    };
    for (const auto &row : rows) {
        Profile p;
        TemplateModel t = chromeTemplate(QStringLiteral("mine"));
        t.showsChrome = !row.storedPlain;
        p.write("templates.json", jsonArray(QList<TemplateModel>{t}));
        p.settings.update([&](AppSettings &s) { s.template_.beautifySeeded = row.seeded; });
        TemplateManager m(p.settings, p.file("templates.json"));
        EXPECT_EQ(m.templates().size(), row.expected) << row.what;
        EXPECT_EQ(storedTemplates(p).size(), row.expected) << row.what;
        EXPECT_TRUE(p.settings.settings().template_.beautifySeeded) << row.what;
        EXPECT_EQ(m.templates().first().name, QStringLiteral("mine")) << row.what;
    }
}

TEST(TemplateManagerStartUp, RetiredPresetLeavesOneAtATimeAndMovesTheDefault)
{
    Profile p;
    const TemplateModel retired1 = chromeTemplate(QStringLiteral("B站视频封面"));
    const TemplateModel keep = chromeTemplate(QStringLiteral("keep"));
    const TemplateModel retired2 = chromeTemplate(QStringLiteral("B站视频封面"));
    p.write("templates.json", jsonArray(QList<TemplateModel>{retired1, keep, retired2}));
    p.settings.update([&](AppSettings &s) {
        s.template_.defaultTemplateID = retired1.id;
        s.template_.beautifySeeded = true;
    });
    {
        TemplateManager m(p.settings, p.file("templates.json"));
        EXPECT_EQ(names(m.templates()), (QStringList{"keep", "B站视频封面"}));
        EXPECT_EQ(p.settings.settings().template_.defaultTemplateID, keep.id);
        EXPECT_EQ(names(storedTemplates(p)), (QStringList{"keep", "B站视频封面"}));
    }
    TemplateManager second(p.settings, p.file("templates.json"));
    EXPECT_EQ(names(second.templates()), QStringList{"keep"});
}

TEST(TemplateManagerStartUp, OldRecordsGetShadowAndCornerUnlessTheyChoseOne)
{
    Profile p;
    TemplateModel bare;
    bare.name = QStringLiteral("bare");
    TemplateModel shadowOnly = bare;
    shadowOnly.id = QUuid::createUuid();
    shadowOnly.name = QStringLiteral("shadow only");
    shadowOnly.shadow = TemplateShadow{3, 0.5, 1};
    p.write("templates.json", jsonArray(QList<TemplateModel>{bare, shadowOnly}));
    p.settings.update([](AppSettings &s) { s.template_.beautifySeeded = true; });
    TemplateManager m(p.settings, p.file("templates.json"));
    ASSERT_EQ(m.templates().size(), 2);
    EXPECT_EQ(m.templates()[0].shadow, (TemplateShadow{24, 0.25, 8}));
    EXPECT_EQ(m.templates()[0].border, (TemplateBorder{0, 12, QStringLiteral("#E0E0E0")}));
    EXPECT_EQ(m.templates()[1].shadow, shadowOnly.shadow);
    EXPECT_FALSE(m.templates()[1].border);
    EXPECT_EQ(storedTemplates(p), m.templates());
}

TEST(TemplateManagerStartUp, UnreadableFilesAreKeptAsideAndPresetsSeeded)
{
    const QByteArray bad[] = {
        "{ not json",
        R"([{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E"}])", // a template without a name spoils the file
    };
    for (const QByteArray &bytes : bad) {
        Profile p;
        p.write("templates.json", bytes);
        TemplateManager m(p.settings, p.file("templates.json"));
        EXPECT_EQ(m.templates().size(), 8);
        const QStringList aside = QDir(p.dir.path()).entryList({QStringLiteral("templates.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1) << p.files().join(' ').toStdString();
        EXPECT_EQ(p.read(aside.first().toUtf8().constData()), bytes);
    }
}

namespace {
QStringList *capturedLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        *capturedLog << message;
}
} // namespace

TEST(TemplateManagerStartUp, StaleDefaultIsRepairedAndPersisted)
{
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    Profile p;
    const TemplateModel a = chromeTemplate(QStringLiteral("a"));
    p.write("templates.json", jsonArray(QList<TemplateModel>{a, chromeTemplate(QStringLiteral("b"))}));
    p.settings.update([](AppSettings &s) {
        s.template_.defaultTemplateID = QUuid::createUuid();
        s.template_.beautifySeeded = true;
    });
    TemplateManager m(p.settings, p.file("templates.json"));
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    EXPECT_TRUE(log.contains(QStringLiteral("Default template repaired"))) << log.join('\n').toStdString();
    EXPECT_EQ(p.settings.settings().template_.defaultTemplateID, a.id);
    EXPECT_EQ(m.defaultTemplate()->name, QStringLiteral("a"));
    // Persisted: a fresh settings manager over the same defaults reads it.
    InMemorySecretStore secrets;
    SettingsManager reread(p.defaults, secrets);
    EXPECT_EQ(reread.settings().template_.defaultTemplateID, a.id);
}

TEST(TemplateManagerEdits, UpdateDeleteAndDefaultLookup)
{
    Profile p;
    TemplateManager m(p.settings, p.file("templates.json"));
    int notified = 0;
    QObject::connect(&m, &TemplateManager::changed, [&] { ++notified; });

    QFile::remove(p.file("templates.json"));
    m.update(chromeTemplate(QStringLiteral("not in the list")));
    EXPECT_FALSE(QFile::exists(p.file("templates.json"))); // nothing written
    m.remove(QUuid::createUuid());
    EXPECT_EQ(storedTemplates(p), m.templates()); // rewritten even when nothing matched

    m.setTemplates(m.templates());
    const int before = notified;
    m.setTemplates(QList<TemplateModel>(m.templates()));
    EXPECT_EQ(notified, before); // an equal list notifies nobody

    const QUuid first = m.templates().first().id;
    m.remove(first);
    EXPECT_FALSE(m.defaultTemplate()); // the id names nothing now: no fallback at run time
    p.settings.update([](AppSettings &s) { s.template_.defaultTemplateID.reset(); });
    EXPECT_EQ(m.defaultTemplate()->id, m.templates().first().id);
}

TEST(WatermarkManagerStartUp, Rows)
{
    {   // First launch: the four presets, written, "原创作品" the default.
        Profile p;
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        ASSERT_EQ(m.watermarks().size(), 4);
        EXPECT_EQ(storedWatermarks(p), m.watermarks());
        EXPECT_EQ(m.defaultWatermark()->name, QStringLiteral("原创作品"));
    }
    {   // "[]" is no library either.
        Profile p;
        p.write("watermarks.json", "[]");
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        EXPECT_EQ(storedWatermarks(p).size(), 4);
    }
    {   // White turns black only for an exact preset copy spelled "#FFFFFF".
        Profile p;
        WatermarkModel exact = WatermarkModel::presets().at(0);
        exact.colorHex = QStringLiteral("#FFFFFF");
        WatermarkModel lower = exact;
        lower.id = QUuid::createUuid();
        lower.colorHex = QStringLiteral("#ffffff");
        WatermarkModel edited = exact;
        edited.id = QUuid::createUuid();
        edited.text = QStringLiteral("© {{用户名}} 2");
        p.write("watermarks.json", jsonArray(QList<WatermarkModel>{exact, lower, edited}));
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        const QList<WatermarkModel> stored = storedWatermarks(p);
        ASSERT_EQ(stored.size(), 3);
        EXPECT_EQ(stored[0].colorHex, QStringLiteral("#000000"));
        EXPECT_EQ(stored[1].colorHex, QStringLiteral("#ffffff"));
        EXPECT_EQ(stored[2].colorHex, QStringLiteral("#FFFFFF"));
        EXPECT_EQ(p.settings.settings().watermark.defaultWatermarkID, lower.id); // the second one
    }
    {   // One watermark: no id is written, the lookup answers it.
        Profile p;
        const WatermarkModel only = WatermarkModel::presets().at(3);
        p.write("watermarks.json", jsonArray(QList<WatermarkModel>{only}));
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        EXPECT_FALSE(p.settings.settings().watermark.defaultWatermarkID);
        EXPECT_EQ(m.defaultWatermark(), only);
    }
    {   // A stale id stays as it is and answers nothing.
        Profile p;
        const QUuid stale = QUuid::createUuid();
        p.settings.update([&](AppSettings &s) { s.watermark.defaultWatermarkID = stale; });
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        EXPECT_EQ(p.settings.settings().watermark.defaultWatermarkID, stale);
        EXPECT_FALSE(m.defaultWatermark());
    }
    {   // Unreadable: kept aside, presets seeded.
        Profile p;
        p.write("watermarks.json", R"([{"name": "no other keys"}])");
        WatermarkManager m(p.settings, p.file("watermarks.json"));
        EXPECT_EQ(m.watermarks().size(), 4);
        EXPECT_EQ(QDir(p.dir.path()).entryList({QStringLiteral("watermarks.json.unreadable-*")}).size(), 1);
    }
    {   // Deleting every watermark brings the presets back at the next launch.
        Profile p;
        {
            WatermarkManager m(p.settings, p.file("watermarks.json"));
            for (const WatermarkModel &w : QList<WatermarkModel>(m.watermarks()))
                m.remove(w.id);
            EXPECT_TRUE(m.watermarks().isEmpty());
        }
        WatermarkManager again(p.settings, p.file("watermarks.json"));
        EXPECT_EQ(again.watermarks().size(), 4);
    }
}
