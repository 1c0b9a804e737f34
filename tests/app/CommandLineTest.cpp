// The command line before start-up: usage and version, refused options, and
// the links and files left for the app.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, OptionsAndItems)
{
    using K = CommandLineRequest::Kind;
    struct Case {
        QStringList args;
        K kind;
        int exitCode;
        QStringList items;
    };
    const QList<Case> table = {
        {{}, K::run, 0, {}},
        {{"quorvel://capture", "/tmp/a.png"}, K::run, 0, {"quorvel://capture", "/tmp/a.png"}},
        {{"--help"}, K::help, 0, {}},
        {{"-h"}, K::help, 0, {}},
        {{"/tmp/a.png", "--version"}, K::version, 0, {}},
        {{"-v"}, K::version, 0, {}},
        {{"--frobnicate"}, K::badOption, 2, {}},
        {{"-platformpluginpath", "/x"}, K::badOption, 2, {}},
        // After "--" nothing is an option; a lone "-" is a name too.
        {{"--", "--help", "-x.png"}, K::run, 0, {"--help", "-x.png"}},
        {{"-"}, K::run, 0, {"-"}},
    };
    for (const Case &c : table) {
        const CommandLineRequest r = parseCommandLine(c.args, QStringLiteral("1.2.3"));
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.kind, c.kind) << what;
        EXPECT_EQ(r.exitCode, c.exitCode) << what;
        EXPECT_EQ(r.items, c.items) << what;
    }
    EXPECT_TRUE(parseCommandLine({"--help"}, "1.2.3").text.contains("--version"));
    EXPECT_EQ(parseCommandLine({"--version"}, "1.2.3").text, QStringLiteral("Quorvel 1.2.3\n"));
    EXPECT_TRUE(parseCommandLine({"--nope"}, "1.2.3").text.contains("--nope"));
}
