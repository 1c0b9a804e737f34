// Double-brace variables: built-in names in both languages, custom fields
// over built-ins, the per-call map over both, and what stays as written.
#include "DecorTestSupport.h"

#include <gtest/gtest.h>

using namespace decortest;

TEST(TextVariables, ExpansionTable)
{
    FixedVariables fixed;
    Profile p;
    p.settings.update([](AppSettings &s) {
        s.customFields = {{QUuid::createUuid(), QStringLiteral("date"), QStringLiteral("custom-date")},
                          {QUuid::createUuid(), QStringLiteral(" \t网址\t "), QStringLiteral("example.org")},
                          {QUuid::createUuid(), QStringLiteral("网址"), QStringLiteral("second loses")},
                          {QUuid::createUuid(), QStringLiteral("  "), QStringLiteral("never")},
                          {QUuid::createUuid(), QStringLiteral("empty"), QString()}};
    });
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"{{日期}}", "2026-03-04"},
        {"{{date}}", "custom-date"},            // a custom field named "date" wins over the built-in...
        {"{{日期}} {{时间}} {{time}}", "2026-03-04 05:06 05:06"}, // ...and leaves the other name alone
        {"{{用户名}}/{{username}}", "Ada Lovelace/Ada Lovelace"},
        {"{{设备名称}} · {{device}}", "lab-box · lab-box"},
        {"{{网址}}", "example.org"},            // trimmed name, first of two wins
        {"[{{empty}}]", "[]"},
        {"{{Date}}", "{{Date}}"},               // names are case-sensitive
        {"{{ date }}", "{{ date }}"},           // and never trimmed
        {"{{}}", "{{}}"},                       // the empty name is never substituted
        {"{{unknown}}", "{{unknown}}"},
        {"", ""},
        {"{{{{日期}}}}", "{{2026-03-04}}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expandTextVariables(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

    // The per-call map wins over custom fields and built-ins.
    EXPECT_EQ(expandTextVariables(QStringLiteral("{{date}}|{{用户名}}"),
                                  {{QStringLiteral("date"), QStringLiteral("x")}, {QStringLiteral("用户名"), QStringLiteral("y")}}),
              QStringLiteral("x|y"));
    p.settings.update([](AppSettings &s) { s.customFields.clear(); });
}

TEST(TextVariables, BuiltinsComeFromOneClockReadingAndTheMachine)
{
    int readings = 0;
    const TextVariableSources previous = setTextVariableSources(
        {[&] { ++readings; return QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)); }, {}, {}});
    const QMap<QString, QString> vars = builtinTextVariables();
    setTextVariableSources(previous);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(vars.size(), 8);
    EXPECT_EQ(vars.value(QStringLiteral("date")), QStringLiteral("2025-12-31"));
    EXPECT_EQ(vars.value(QStringLiteral("时间")), QStringLiteral("23:59"));
    EXPECT_FALSE(vars.value(QStringLiteral("用户名")).isEmpty());
    EXPECT_FALSE(vars.value(QStringLiteral("device")).isEmpty());
    EXPECT_EQ(vars.value(QStringLiteral("username")), systemUserName());
}

TEST(TextVariables, DeviceNameFromMachineInfoElseHostName)
{
    const struct
    {
        const char *contents;
        const char *pretty;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Ada's \\\"Lab\\\" Laptop\"\nCHASSIS=laptop\n", "Ada's \"Lab\" Laptop"},
        {"CHASSIS=desktop\nPRETTY_HOSTNAME=box\n", "box"},
        {"PRETTY_HOSTNAME='单引号 名字'\n", "单引号 名字"},
        {"DEPLOYMENT=production\n", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(prettyHostnameFromMachineInfo(QByteArray(c.contents)), QString::fromUtf8(c.pretty)) << c.contents;

    QTemporaryDir dir;
    QFile info(dir.filePath(QStringLiteral("machine-info")));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("PRETTY_HOSTNAME=\"Ada 的电脑\"\n");
    info.close();
    EXPECT_EQ(systemDeviceName(info.fileName()), QStringLiteral("Ada 的电脑"));
    const QString fallback = systemDeviceName(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(fallback, QSysInfo::machineHostName().isEmpty() ? QStringLiteral("Linux") : QSysInfo::machineHostName());
}
