/*
 * Checks that the names made for temporary files and the function that recognises them agree. One
 * test makes a name of each kind and passes it back through kindOf, another checks the random ids
 * inside the names, and the last feeds kindOf fixed names it must accept or refuse. The refusals
 * matter as much as the matches, because the sweep of old files deletes by name.
 */
#include "Core/Recording/TemporaryNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

using namespace zevrin;
using TemporaryNames::Kind;

TEST(TemporaryNames, EveryMadeNameIsKnownForWhatItIs)
{
    struct Case
    {
        std::string name;
        Kind kind;
        std::string prefix;
        std::string suffix;
    };
    // The suffix comes from the argument in two ways: saving and gifWork take over just the
    // extension, while renaming appends the whole earlier name after a hyphen, so that it can be
    // put back later.
    const Case cases[] = {
        {TemporaryNames::recording(), Kind::recording, ".recording-", ".mp4"},
        {TemporaryNames::cleanCopy(), Kind::sideMovie, ".clean-", ".mov"},
        {TemporaryNames::webcamMovie(), Kind::sideMovie, ".cam-", ".mov"},
        {TemporaryNames::saving("Zevrin 1.mp4"), Kind::saving, ".saving-", ".mp4"},
        {TemporaryNames::saving("settings.json"), Kind::saving, ".saving-", ".json"},
        {TemporaryNames::gifWork("gif"), Kind::gifWork, "zevrin-gif-", ".gif"},
        {TemporaryNames::renaming("Clip.mp4"), Kind::renaming, ".renaming-", "-Clip.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TemporaryNames::kindOf(c.name), c.kind);
        EXPECT_TRUE(c.name.starts_with(c.prefix));
        EXPECT_TRUE(c.name.ends_with(c.suffix));
        // The prefix, a 36-character id, the suffix.
        EXPECT_EQ(c.name.size(), c.prefix.size() + 36 + c.suffix.size());
    }
    // A name without an extension, or a hidden one, gets none.
    EXPECT_EQ(TemporaryNames::saving("notes").size(), std::string(".saving-").size() + 36);
    // A leading dot does not start an extension, so nothing follows the id: 8 characters of prefix
    // plus 36 make 44.
    EXPECT_EQ(TemporaryNames::saving(".hidden").size(), std::string(".saving-").size() + 36);
}

TEST(TemporaryNames, IdsAreNewEachTimeAndShapedAsUuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = TemporaryNames::newId();
        ASSERT_EQ(id.size(), 36u);
        for (std::size_t k = 0; k < id.size(); ++k) {
            // The groups have 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 13, 18 and
            // 23.
            if (k == 8 || k == 13 || k == 18 || k == 23)
                ASSERT_EQ(id[k], '-') << id;
            else
                ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(id[k]))) << id;
        }
        // The first digit of the third group is the UUID version; 4 stands for a random one.
        EXPECT_EQ(id[14], '4') << id;
        seen.insert(id);
    }
    // The set drops repeats, so a full count means that no id came twice.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(TemporaryNames, NamesOfEarlierVersionsAndTheUsersOwn)
{
    // Recognition does not check the id: ".recording-anything.mp4" counts as a recording. The
    // beginning, including the dot and the letter case, and the ending decide.
    const struct
    {
        const char* name;
        Kind kind;
    } cases[] = {
        // Left on disks by earlier versions after a crash.
        {".shot.png.saving-a1B2c3", Kind::saving},
        {".Zevrin 1.gif.saving-zzzzzz", Kind::saving},
        {".saving-abcdef", Kind::saving},
        {".saving-3f2b1c9e-0000-4000-8000-000000000000.mp4", Kind::saving},
        {".recording-anything.mp4", Kind::recording},
        // The user's own files.
        {"shot.png.saving-a1B2c3", Kind::none},
        {".shot.png.saving-a1B2", Kind::none},
        {".shot.png", Kind::none},
        {"Recording 2026-12-16.mp4", Kind::none},
        {"recording-x.mp4", Kind::none},
        {".Recording-x.mp4", Kind::none},
        {".recording-x.mov", Kind::none},
        {".clean-x.mp4", Kind::none},
        {"", Kind::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryNames::kindOf(c.name), c.kind) << c.name;
}
