/*
 * Checks the background music settings and their JSON form. A look holds switches, a volume and a
 * source, which is either a built-in piece or a file; the tests write it with encoded, read it
 * back with decode and compare. Writing can fail, as the result is optional, and reading fills in
 * no defaults but reports the key at fault by its path.
 */
#include "Core/Edit/MusicLook.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

TEST(MusicLook, DefaultsAndJson)
{
    const MusicLook look;
    EXPECT_FALSE(look.on);
    EXPECT_EQ(look.source, MusicLook::Source::builtin("calm"));
    EXPECT_EQ(look.volume, 0.25);
    EXPECT_TRUE(look.duck);
    EXPECT_TRUE(look.fade);
    // The source is an object whose one key names the kind, with the value under "_0".
    EXPECT_EQ(look.encoded(), R"({"on":false,"source":{"builtin":{"_0":"calm"}},"volume":0.25,)"
                              R"("duck":true,"fade":true})");

    // The quotes in the path have to be escaped on writing and restored on reading.
    const MusicLook chosen{true, MusicLook::Source::file("/home/a/Music/song \"1\".mp3"), 0.6,
                           false, true};
    const auto text = chosen.encoded();
    ASSERT_TRUE(text);
    EXPECT_EQ(MusicLook::decode(*text), chosen);
    // The same text under another kind of source must not compare equal.
    EXPECT_NE(chosen.source, MusicLook::Source::builtin("/home/a/Music/song \"1\".mp3"));

    // Keys in any order; other keys in the source are ignored.
    EXPECT_EQ(MusicLook::decode(R"({"fade":false,"duck":true,"volume":0.5,"on":true,)"
                                R"("source":{"builtin":{"_0":"focus"},"extra":1}})"),
              (MusicLook{true, MusicLook::Source::builtin("focus"), 0.5, true, false}));

    MusicLook broken;
    // JSON can't hold NaN, so encoding gives no text at all.
    broken.volume = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(broken.encoded(), std::nullopt);
}

TEST(MusicLook, StrictReading)
{
    struct Case
    {
        const char* json;
        const char* failure;
    };
    // Each row has a single fault, so the message expected doesn't depend on the order of
    // checking. No kind and two kinds of source give the same message. The count covers known
    // kinds, since the test above accepts "extra" beside "builtin".
    for (const Case& c :
         {Case{R"({"source":{"builtin":{"_0":"calm"}},"volume":0.25,"duck":true,"fade":true})",
               "on: missing"},
          Case{R"({"on":false,"source":{},"volume":0.25,"duck":true,"fade":true})",
               "source: Invalid number of keys found, expected one."},
          Case{R"({"on":false,"source":{"builtin":{"_0":"calm"},"file":{"_0":"/a"}},)"
               R"("volume":0.25,"duck":true,"fade":true})",
               "source: Invalid number of keys found, expected one."},
          Case{R"({"on":false,"source":{"file":{"path":"/a"}},"volume":0.25,"duck":true,)"
               R"("fade":true})",
               "source.file._0: missing"},
          Case{R"({"on":false,"source":"calm","volume":0.25,"duck":true,"fade":true})",
               "source: not an object"},
          Case{R"({"on":"no","source":{"builtin":{"_0":"calm"}},"volume":0.25,"duck":true,)"
               R"("fade":true})",
               "on: not true or false"},
          Case{R"({"on":false,"source":{"builtin":{"_0":"calm"}},"volume":0.25,"duck":true})",
               "fade: missing"}}) {
        std::string failure;
        EXPECT_EQ(MusicLook::decode(c.json, &failure), std::nullopt) << c.json;
        EXPECT_EQ(failure, c.failure) << c.json;
    }
}
