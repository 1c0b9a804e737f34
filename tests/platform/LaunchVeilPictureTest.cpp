// The picture a cold start's launcher draws: what the app writes comes back
// as written, and a damaged file is refused whole (the launcher reads it
// before anything else runs, and draws what it says at the given places).
#include "platform/LaunchVeilPicture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

launchveil::Picture sample()
{
    launchveil::Picture p;
    p.rootWidth = 1920;
    p.rootHeight = 1080;
    p.veil[0] = 100;
    p.veil[1] = 200;
    p.veil[2] = 300;
    p.veil[3] = 40000;
    launchveil::Patch hint;
    hint.x = 700;
    hint.y = 1040;
    hint.width = 3;
    hint.height = 2;
    hint.pixels = {0x80102030, 0, 0xff000000, 0x01010101, 0x7f7f7f7f, 0xffffffff};
    p.patches.push_back(hint);
    return p;
}

} // namespace

TEST(LaunchVeilPicture, WhatIsWrittenReadsBackTheSame)
{
    const launchveil::Picture written = sample();
    const std::optional<launchveil::Picture> read = launchveil::parse(launchveil::serialize(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rootWidth, 1920u);
    EXPECT_EQ(read->rootHeight, 1080u);
    EXPECT_EQ(std::memcmp(read->veil, written.veil, sizeof written.veil), 0);
    ASSERT_EQ(read->patches.size(), 1u);
    EXPECT_EQ(read->patches[0].x, 700);
    EXPECT_EQ(read->patches[0].y, 1040);
    EXPECT_EQ(read->patches[0].pixels, written.patches[0].pixels);
}

TEST(LaunchVeilPicture, ADamagedFileIsRefused)
{
    const std::string good = launchveil::serialize(sample());
    struct Case {
        const char *what;
        std::string bytes;
    };
    launchveil::Picture outside = sample();
    outside.patches[0].x = 1919; // three pixels wide: past the right edge
    launchveil::Picture negative = sample();
    negative.patches[0].y = -1;
    launchveil::Picture empty = sample();
    empty.rootWidth = 0;
    std::string otherVersion = good;
    otherVersion[7] = '9';
    std::string hugeCount = good;
    const uint32_t count = 1u << 30;
    std::memcpy(hugeCount.data() + 8 + 4 + 4 + 8, &count, sizeof count);
    const Case cases[] = {
        {"nothing", std::string()},
        {"another file", std::string("#!/bin/sh\nrm -rf ~\n")},
        {"another version", otherVersion},
        {"cut short in the header", good.substr(0, 12)},
        {"cut short in the pixels", good.substr(0, good.size() - 1)},
        {"bytes after the end", good + "x"},
        {"a patch outside the root", launchveil::serialize(outside)},
        {"a patch above the root", launchveil::serialize(negative)},
        {"an empty root", launchveil::serialize(empty)},
        {"a patch count past any file", hugeCount},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(launchveil::parse(c.bytes)) << c.what;
}
