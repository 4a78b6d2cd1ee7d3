/*
 * Checks the export choices: picture size, a smaller file, and GIF. The tests go from the stored
 * choice to what it means for a given picture: the pixel size to scale to, the sizes worth
 * offering, whether anything changes at all, and the GIF's own size. The named sizes refer to the
 * shorter side, so portrait and landscape pictures are treated alike, and no size ever enlarges in
 * these cases. The last test covers the JSON form and the message given for each kind of bad
 * input.
 */
#include "Core/Edit/ExportOptions.h"

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

using ExportSize = ExportOptions::Size;
using Pixels = ExportOptions::Pixels;

// The other options keep their defaults, so a test sees the effect of the size alone.
ExportOptions withSize(ExportSize size)
{
    ExportOptions options;
    options.size = size;
    return options;
}

} // namespace

TEST(ExportOptions, DefaultsAndSizes)
{
    const ExportOptions options;
    EXPECT_EQ(options.size, ExportSize::original);
    EXPECT_FALSE(options.smaller);
    EXPECT_FALSE(options.gif);
    EXPECT_EQ(ExportOptions::gifMaxSeconds, 60);
    EXPECT_EQ(ExportOptions::gifFPS, 12);
    EXPECT_EQ(ExportOptions::gifMaxWidth, 960);

    EXPECT_EQ(rawValue(ExportSize::p1080), "p1080");
    EXPECT_EQ(exportSizeFromRawValue("p720"), ExportSize::p720);
    EXPECT_EQ(exportSizeFromRawValue("original"), ExportSize::original);
    // The stored name starts with the letter; the form people write is not accepted.
    EXPECT_EQ(exportSizeFromRawValue("720p"), std::nullopt);
    EXPECT_EQ(shortSide(ExportSize::original), std::nullopt);
    EXPECT_EQ(shortSide(ExportSize::p1080), 1080);
    EXPECT_EQ(shortSide(ExportSize::p720), 720);
}

TEST(ExportOptions, OutputSizeOnlyShrinks)
{
    struct Case
    {
        ExportSize size;
        int width;
        int height;
        std::optional<Pixels> expected;
    };
    // No value means there is nothing to scale: the short side is already small enough, the size
    // is original, or the picture has no real size. Otherwise the short side becomes the target
    // and the long one follows, rounded to an even number: 2000 x 720 / 1001 = 1438.56 gives 1438.
    for (const Case& c : {Case{ExportSize::p1080, 3840, 2160, Pixels{1920, 1080}},
                          Case{ExportSize::p1080, 1920, 1080, std::nullopt},
                          Case{ExportSize::p1080, 1080, 1920, std::nullopt},
                          Case{ExportSize::p720, 2000, 1001, Pixels{1438, 720}},
                          Case{ExportSize::p720, 1081, 3000, Pixels{720, 1998}},
                          Case{ExportSize::p720, 4000, 721, Pixels{3994, 720}},
                          Case{ExportSize::original, 3840, 2160, std::nullopt},
                          Case{ExportSize::p720, 0, 2160, std::nullopt},
                          Case{ExportSize::p720, 3840, -1, std::nullopt}}) {
        EXPECT_EQ(withSize(c.size).outputSize(c.width, c.height), c.expected)
            << rawValue(c.size) << " " << c.width << "x" << c.height;
    }
    // A picture far wider than tall keeps an even height of at least 2.
    EXPECT_EQ(withSize(ExportSize::p720).outputSize(100000, 721), (Pixels{99862, 720}));
}

TEST(ExportOptions, OfferedAndChanges)
{
    using Sizes = std::vector<ExportSize>;
    // A size is offered when the short side is larger than it. At 720 nothing would shrink, so
    // original stands alone; it comes first in each list, followed by the larger sizes before the
    // smaller.
    EXPECT_EQ(ExportOptions::offered(1280, 720), Sizes{ExportSize::original});
    EXPECT_EQ(ExportOptions::offered(1920, 1080), (Sizes{ExportSize::original, ExportSize::p720}));
    EXPECT_EQ(ExportOptions::offered(2560, 1440),
              (Sizes{ExportSize::original, ExportSize::p1080, ExportSize::p720}));
    EXPECT_EQ(ExportOptions::offered(1440, 2560),
              (Sizes{ExportSize::original, ExportSize::p1080, ExportSize::p720}));

    // A GIF or a smaller file counts as a change whatever the picture size, even 0 x 0, while the
    // defaults never do in these cases.
    for (const auto& [w, h] : {std::pair{100, 100}, std::pair{3840, 2160}, std::pair{0, 0}}) {
        EXPECT_FALSE(ExportOptions().changes(w, h));
        EXPECT_TRUE((ExportOptions{ExportSize::original, false, true}).changes(w, h));
        EXPECT_TRUE((ExportOptions{ExportSize::original, true, false}).changes(w, h));
    }
    EXPECT_TRUE(withSize(ExportSize::p720).changes(1920, 1080));
    // Asking for 1080 on a picture that already has it leaves nothing to do, matching the empty
    // outputSize.
    EXPECT_FALSE(withSize(ExportSize::p1080).changes(1920, 1080));
}

TEST(ExportOptions, GifSize)
{
    struct Case
    {
        ExportSize size;
        int width;
        int height;
        Pixels expected;
    };
    // The chosen size is applied first, then the width is capped at 960: 3840 x 2160 becomes 1280
    // x 720 and then 960 x 540. The cap is on the width and not the longer side, so 720 x 1280
    // stays. Heights are rounded to whole pixels with a minimum of 2 and may be odd: 3 x 960 /
    // 1001 = 2.88 gives 3.
    for (const Case& c : {Case{ExportSize::original, 1920, 1080, {960, 540}},
                          Case{ExportSize::original, 1000, 333, {960, 320}},
                          Case{ExportSize::original, 800, 600, {800, 600}},
                          Case{ExportSize::p720, 3840, 2160, {960, 540}},
                          Case{ExportSize::p720, 720, 1280, {720, 1280}},
                          Case{ExportSize::p720, 1080, 1920, {720, 1280}},
                          Case{ExportSize::original, 100000, 3, {960, 2}},
                          Case{ExportSize::original, 1001, 3, {960, 3}}}) {
        EXPECT_EQ(withSize(c.size).gifSize(c.width, c.height), c.expected)
            << rawValue(c.size) << " " << c.width << "x" << c.height;
    }
}

TEST(ExportOptions, StrictJson)
{
    const ExportOptions options{ExportSize::p1080, true, false};
    // The text is compared whole, so the order of the keys is part of what is checked on writing.
    // Reading accepts them in any order and ignores unknown ones.
    EXPECT_EQ(options.encoded(), R"({"size":"p1080","smaller":true,"gif":false})");
    EXPECT_EQ(ExportOptions::decode(options.encoded()), options);
    EXPECT_EQ(ExportOptions::decode(R"({"gif":true,"size":"p720","smaller":false,"x":1})"),
              (ExportOptions{ExportSize::p720, false, true}));

    struct Case
    {
        const char* json;
        const char* failure;
    };
    // The message names the key and what is wrong with it. An empty object reports size, though
    // all three keys are absent, so the first problem found is the one returned. The number 0 is
    // not taken for false.
    for (const Case& c :
         {Case{R"({"size":"original","gif":false})", "smaller: missing"},
          Case{R"({"size":"original","smaller":false})", "gif: missing"},
          Case{R"({"size":"p480","smaller":false,"gif":false})", "size: not a known size"},
          Case{R"({"size":1080,"smaller":false,"gif":false})", "size: not a string"},
          Case{R"({"size":"original","smaller":0,"gif":false})", "smaller: not true or false"},
          Case{"{}", "size: missing"}, Case{"null", "not an object"}, Case{"{", "not JSON"}}) {
        std::string failure;
        EXPECT_EQ(ExportOptions::decode(c.json, &failure), std::nullopt) << c.json;
        EXPECT_EQ(failure, c.failure) << c.json;
    }
}
