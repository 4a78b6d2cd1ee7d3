/*
 * Checks the settings for how a video is dressed up: backdrop, inset, corners, shadow and pointer
 * effects. Raw numbers may be out of range in the struct and in its JSON; they are limited by
 * normalized and by the geometry methods at the time of use. The flags derive from the fields, and
 * the geometry depends on whether there is a backdrop. Decoding fills gaps from the defaults,
 * which is why the defaults are pinned first and the JSON test builds its expectations on them.
 */
#include "Core/Edit/VideoLook.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

namespace {

using Background = VideoLook::Background;

// Rectangles are compared with a tolerance because fractions such as 0.84 are not exact in binary,
// so their products may differ in the last digits.
void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
}

} // namespace

TEST(VideoLook, DefaultsAndDerivedFlags)
{
    const VideoLook look;
    EXPECT_EQ(look.background, Background::none);
    EXPECT_EQ(look.padding, 0.08);
    EXPECT_EQ(look.corners, 0.025);
    EXPECT_TRUE(look.shadow);
    EXPECT_FALSE(look.clickRings);
    EXPECT_FALSE(look.pointerHalo);
    EXPECT_EQ(look.pointerSize, 1.5);
    EXPECT_TRUE(look.smoothPointer);
    EXPECT_FALSE(look.framed());
    // The default shadow and pointer settings do not make a look active, even though
    // pointerChanged is already true.
    EXPECT_FALSE(look.isActive());
    EXPECT_TRUE(look.pointerChanged());

    // The arguments after the corners are shadow, clickRings and pointerHalo. The two pointer
    // settings missing from this constructor keep their defaults.
    const VideoLook six(Background::mint, 0.1, 0.05, false, true, false);
    EXPECT_EQ(six.pointerSize, 1.5);
    EXPECT_TRUE(six.smoothPointer);
    EXPECT_TRUE(six.framed());

    VideoLook rings;
    rings.clickRings = true;
    EXPECT_TRUE(rings.isActive());
    EXPECT_FALSE(rings.framed());
    VideoLook still;
    still.smoothPointer = false;
    // Smoothing alone counts as a change, so it is switched off to test the size. A size of 1.001
    // still passes as normal, while 1.002 does not.
    still.pointerSize = 1.001;
    EXPECT_FALSE(still.pointerChanged());
    still.pointerSize = 1.002;
    EXPECT_TRUE(still.pointerChanged());
}

TEST(VideoLook, BackgroundsAndColours)
{
    struct Case
    {
        Background background;
        const char* raw;
        std::vector<VideoLook::Colour> colours;
    };
    // The rows follow the order of allBackgrounds, since the loop compares them by index. Adding
    // or moving a backdrop means changing this table too.
    const Case cases[] = {
        {Background::none, "none", {}},
        {Background::white, "white", {{1.0, 1.0, 1.0}}},
        {Background::soft, "soft", {{0.925, 0.925, 0.925}}},
        {Background::charcoal, "charcoal", {{0.16, 0.16, 0.16}}},
        {Background::black, "black", {{0.04, 0.04, 0.04}}},
        {Background::ocean, "ocean", {{0.55, 0.78, 0.98}, {0.33, 0.45, 0.92}}},
        {Background::dusk, "dusk", {{0.98, 0.72, 0.80}, {0.56, 0.48, 0.92}}},
        {Background::mint, "mint", {{0.78, 0.96, 0.88}, {0.36, 0.74, 0.72}}},
        {Background::peach, "peach", {{1.00, 0.86, 0.70}, {0.96, 0.58, 0.52}}},
    };
    // Fatal on purpose: with unequal sizes, the loop could index past the end of allBackgrounds.
    ASSERT_EQ(std::size(cases), VideoLook::allBackgrounds.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(VideoLook::allBackgrounds[i], c.background) << c.raw;
        // The raw names are what the JSON stores, so renaming one would make saved looks lose
        // their backdrop.
        EXPECT_EQ(rawValue(c.background), c.raw);
        EXPECT_EQ(backgroundFromRawValue(c.raw), c.background);
        EXPECT_EQ(colors(c.background), c.colours) << c.raw;
    }
    EXPECT_EQ(backgroundFromRawValue("Ocean"), std::nullopt);
}

TEST(VideoLook, NormalizedClampsTheNumbersOnly)
{
    VideoLook look(Background::dusk, 0.5, -1, false, true, true);
    look.pointerSize = 7;
    look.smoothPointer = false;
    // Starting from a copy makes the comparison also prove that the backdrop and the flags come
    // through unchanged.
    VideoLook expected = look;
    expected.padding = 0.2;
    expected.corners = 0;
    expected.pointerSize = 3;
    EXPECT_EQ(look.normalized(), expected);

    look.padding = std::numeric_limits<double>::quiet_NaN();
    look.corners = 0.04;
    look.pointerSize = 0.2;
    const VideoLook n = look.normalized();
    // Not a number becomes the lower limit 0, 0.04 is within range and stays, and a pointer size
    // below 1 is raised to 1.
    EXPECT_EQ(n.padding, 0);
    EXPECT_EQ(n.corners, 0.04);
    EXPECT_EQ(n.pointerSize, 1);
}

TEST(VideoLook, ContentRectAndCornerRadius)
{
    struct Case
    {
        const char* what;
        Background background;
        double padding;
        double width;
        double height;
        Rect expected;
    };
    // Padding is taken from both sides, as a fraction of each dimension: f = 1 - 2 x 0.08 = 0.84,
    // so the width is 1612.8 and the left edge (1920 - 1612.8) / 2 = 153.6. Using the same f for
    // the height keeps the picture's proportions. Without a backdrop the padding is ignored.
    const Case cases[] = {
        {"no backdrop fills the picture", Background::none, 0.08, 1920, 1080,
         Rect(0, 0, 1920, 1080)},
        {"f = 0.84 of 1920 x 1080", Background::white, 0.08, 1920, 1080,
         Rect(153.6, 86.4, 1612.8, 907.2)},
        {"portrait: the width loses the inset", Background::ocean, 0.1, 1000, 2000,
         Rect(100, 200, 800, 1600)},
        {"padding 0.5 uses 0.2", Background::black, 0.5, 1000, 1000, Rect(200, 200, 600, 600)},
        {"padding below 0 uses 0", Background::soft, -0.1, 1000, 1000, Rect(0, 0, 1000, 1000)},
        {"padding not a number uses 0", Background::soft, std::numeric_limits<double>::quiet_NaN(),
         800, 600, Rect(0, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        VideoLook look;
        look.background = c.background;
        look.padding = c.padding;
        expectRect(look.contentRect(c.width, c.height), c.expected, c.what);
    }

    VideoLook look;
    look.background = Background::white;
    // The default 0.025 is a fraction of 1080, not of the inset height 907.2. Corners above 0.08
    // count as 0.08, and without a backdrop the radius is 0 whatever the setting.
    EXPECT_NEAR(look.cornerRadius(1920, 1080), 27, 1e-9);
    look.corners = 0.5;
    EXPECT_NEAR(look.cornerRadius(1920, 1080), 0.08 * 1080, 1e-9);
    look.corners = -0.01;
    EXPECT_EQ(look.cornerRadius(1920, 1080), 0);
    look.background = Background::none;
    look.corners = 0.05;
    EXPECT_EQ(look.cornerRadius(1920, 1080), 0);
}

TEST(VideoLook, JsonIsTolerantOfMissingKeysOnly)
{
    VideoLook look(Background::peach, 0.12, 0.03, false, true, true);
    look.pointerSize = 2.25;
    look.smoothPointer = false;
    const auto text = look.encoded();
    ASSERT_TRUE(text);
    // The exact text is compared, so key order and number format are part of what is pinned.
    EXPECT_EQ(*text, R"({"background":"peach","padding":0.12,"corners":0.03,"shadow":false,)"
                     R"("clickRings":true,"pointerHalo":true,"pointerSize":2.25,)"
                     R"("smoothPointer":false})");
    EXPECT_EQ(VideoLook::decode(*text), look);

    struct Case
    {
        const char* json;
        VideoLook expected;
    };
    VideoLook bigPointer;
    bigPointer.pointerSize = 7;
    VideoLook white;
    white.background = Background::white;
    // Missing keys take their defaults, and the backdrop alone forgives a bad value: an unknown
    // name, a number or null all become none. The pointer size 7 is kept as read, because decoding
    // does not clamp.
    for (const Case& c :
         {Case{"{}", VideoLook()}, Case{R"({"background":"sepia"})", VideoLook()},
          Case{R"({"background":7,"padding":0.08})", VideoLook()},
          Case{R"({"background":null,"padding":0.08})", VideoLook()},
          Case{R"({"background":"white"})", white}, Case{R"({"pointerSize":7})", bigPointer}}) {
        EXPECT_EQ(VideoLook::decode(c.json), c.expected) << c.json;
    }
    EXPECT_EQ(VideoLook::decode(R"({"pointerSize":7})")->normalized().pointerSize, 3);

    // A null is a value of the wrong type like any other, for every key but the backdrop.
    for (const char* bad :
         {R"({"padding":"0.1"})", R"({"shadow":1})", R"({"pointerSize":true})",
          R"({"pointerSize":null})", R"({"background":"white","padding":null})",
          R"({"corners":null})", R"({"shadow":null})", R"({"clickRings":null})",
          R"({"pointerHalo":null})", R"({"smoothPointer":null})", "[]", "", "not json"}) {
        std::string failure;
        EXPECT_EQ(VideoLook::decode(bad, &failure), std::nullopt) << bad;
        EXPECT_FALSE(failure.empty()) << bad;
    }
    std::string failure;
    // The message names the key at fault, so this wording has to change together with the decoder.
    VideoLook::decode(R"({"padding":"0.1"})", &failure);
    EXPECT_EQ(failure, "padding: not a number");

    // JSON has no way to write infinity, so encoding returns nothing instead of broken text.
    look.corners = std::numeric_limits<double>::infinity();
    EXPECT_EQ(look.encoded(), std::nullopt);
}
