/*
 * Pins down how timed words are grouped into captions, how a caption is broken into lines, how
 * captions become SRT text in output time, and how they behave as pieces on an editable track. The
 * tests feed in literal values and compare with literal results, so they share no state and can
 * run in any order. Times are seconds, compared with a small tolerance where arithmetic produced
 * them. Lengths count characters as a reader sees them, which is why a letter made of two code
 * points keeps returning in the inputs.
 */
#include "Core/Edit/Captions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace zevrin;

namespace {

// Decomposed "é": two code points, one character.
const std::string accentedE = "e\u0301";

// Seven times the decomposed letter gives 7 characters, but 14 code points and 21 bytes, which
// sets the three ways of counting apart.
std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A differing count ends this helper before the loop could index past the shorter list, but the
// calling test goes on with its next check. Note the field order in the literals: words are text,
// start, end, while captions are start, end, text.
void expectCaptions(const std::vector<Caption>& actual, const std::vector<Caption>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << i;
    }
}

} // namespace

// Gaps of 0.1 and 0.2 seconds join words, and one of 0.9 parts them. The "Quick" case is therefore
// split by its sentence end at 23 characters and not by the 0.2 second gap after "jump.". Its
// caption ends at 0.5 and would be stretched to 1.0, but the next one starts at 0.7.
TEST(Captions, GroupingByPausesAndMinimumShowTime)
{
    // "world." ends at 0.9 and the caption is stretched to 1.0, one second after its start. "This"
    // lasts 0.2 seconds and is stretched from 2.0 to 2.8 in the same way.
    expectCaptions(Captions::group({{"Hello", 0.0, 0.4}, {"world.", 0.5, 0.9}, {"This", 1.8, 2.0}}),
                   {{0.0, 1.0, "Hello world."}, {1.8, 2.8, "This"}});

    // A short caption is extended only up to the next one's start.
    expectCaptions(Captions::group({{"Quick", 0.0, 0.1},
                                    {"brown", 0.1, 0.2},
                                    {"foxes", 0.2, 0.3},
                                    {"jump.", 0.3, 0.5},
                                    {"Then", 0.7, 0.9}}),
                   {{0.0, 0.7, "Quick brown foxes jump."}, {0.7, 1.7, "Then"}});

    // Long enough captions keep their times.
    expectCaptions(Captions::group({{"one", 0, 0.5}, {"two", 0.6, 1.5}, {"three", 3, 4.5}}),
                   {{0, 1.5, "one two"}, {3, 4.5, "three"}});

    // Blank words neither join nor close a group; words keep their inner text.
    expectCaptions(Captions::group(
                       {{" \t ", 0, 0.1}, {" so ", 0.1, 0.3}, {"", 0.4, 0.5}, {"\tfar", 0.5, 1.2}}),
                   {{0.1, 1.2, "so far"}});
    // No words, or only blank ones, give no caption at all, not one with an empty text.
    EXPECT_TRUE(Captions::group({}).empty());
    EXPECT_TRUE(Captions::group({{"  ", 0, 1}}).empty());
}

TEST(Captions, GroupingByLength)
{
    // Ten seven-character words fill a caption (79 characters); the eleventh starts a new one.
    for (const std::string& word : {std::string("abcdefg"), repeated(accentedE, 7)}) {
        // The words are 0.05 seconds apart and the first ten end at 1.45, so neither a pause nor
        // the duration limit can cause the split. Ten words of 7 characters and 9 spaces make 79;
        // an eleventh would make 87. With the accented word the same ten take 219 bytes, so
        // counting bytes would split much earlier.
        std::vector<CaptionWord> words;
        for (int i = 0; i < 11; ++i)
            words.push_back({word, 0.15 * i, 0.15 * i + 0.1});
        const auto captions = Captions::group(words);
        ASSERT_EQ(captions.size(), 2u);
        std::string ten = word;
        for (int i = 1; i < 10; ++i)
            ten += " " + word;
        EXPECT_EQ(captions[0].text, ten);
        EXPECT_EQ(captions[1].text, word);
        // The eleventh word has index 10 and starts at 0.15 * 10 = 1.5.
        EXPECT_NEAR(captions[1].start, 1.5, 1e-9);
    }
}

TEST(Captions, GroupingBySentencesAndDuration)
{
    // A sentence end closes a caption only from 20 characters on.
    const std::vector<Caption> expected{{0, 1, "Are you sure about this?"},
                                        {1.1, 2.1, "Yes? Okay"}};
    // "Are you sure about this?" has 24 characters. "Yes?" ends a sentence as well but has only 4,
    // so "Okay" joins it. Both captions are then stretched to one second: 0.5 becomes 1, and 1.3
    // becomes 2.1.
    expectCaptions(Captions::group({{"Are", 0, 0.1},
                                    {"you", 0.1, 0.2},
                                    {"sure", 0.2, 0.3},
                                    {"about", 0.3, 0.4},
                                    {"this?", 0.4, 0.5},
                                    {"Yes?", 1.1, 1.2},
                                    {"Okay", 1.2, 1.3}}),
                   expected);
    struct Case
    {
        const char* first;
        std::size_t captions;
    };
    // The gap before "next" is 0.1 seconds, so only the sentence end can split. The letters up to
    // r plus a mark make 19 characters, one too few, and up to s they make 20. The danda U+0964
    // counts as a sentence end, a comma does not, and neither does a full stop carrying a
    // combining accent.
    for (const Case& c : {Case{"abcdefghijklmnopqr?", 1}, Case{"abcdefghijklmnopqrs?", 2},
                          Case{"abcdefghijklmnopqrs!", 2}, Case{"abcdefghijklmnopqrs.", 2},
                          Case{"abcdefghijklmnopqrs\u0964", 2}, Case{"abcdefghijklmnopqrs,", 1},
                          Case{"abcdefghijklmnopqrs.\u0301", 1}}) {
        EXPECT_EQ(Captions::group({{c.first, 0, 0.5}, {"next", 0.6, 0.8}}).size(), c.captions)
            << c.first;
    }

    // Words spanning more than five seconds without pauses are cut.
    std::vector<CaptionWord> words;
    // Each gap is 0.1 seconds, no pause. Word 9 ends at 4.9 and still fits; word 10 would end at
    // 5.4, so it opens the next caption at 5.0. The 24 words fall into groups of 10, 10 and 4.
    for (int i = 0; i < 24; ++i)
        words.push_back({"w", 0.5 * i, 0.5 * i + 0.4});
    const auto captions = Captions::group(words);
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0].start, 0);
    EXPECT_NEAR(captions[0].end, 4.9, 1e-9);
    EXPECT_NEAR(captions[1].start, 5.0, 1e-9);
    for (const Caption& caption : captions)
        EXPECT_LE(caption.end - caption.start, Captions::maxSeconds);
}

TEST(Captions, Lines)
{
    // Builds a line of the letter a with spaces at the given positions, each of which must be
    // below the length.
    const auto withSpaces = [](std::initializer_list<std::size_t> at, std::size_t length) {
        std::string text(length, 'a');
        for (std::size_t i : at)
            text[i] = ' ';
        return text;
    };
    using Lines = std::vector<std::string>;
    const std::string a28 = std::string(28, 'a');
    struct Case
    {
        const char* what;
        std::string text;
        Lines lines;
    };
    // A text over the limit is split at the space nearest its middle. For 60 characters the middle
    // is 30: spaces at 28 and 32 are both 2 away and the earlier wins, while of 27 and 31 the
    // second is nearer. Exactly 42 characters stay on one line, and a longer text without a usable
    // space stays whole. Trimming comes before measuring, or the 42 characters with blanks around
    // them would count 47 and be split.
    const Case cases[] = {
        {"equally near: the earlier wins", withSpaces({28, 32}, 60),
         Lines{a28, "aaa " + std::string(27, 'a')}},
        {"the nearer wins", withSpaces({27, 31}, 60),
         Lines{std::string(27, 'a') + " " + std::string(3, 'a'), std::string(28, 'a')}},
        {"no space", std::string(50, 'a'), Lines{std::string(50, 'a')}},
        {"tabs and line breaks are no split points", withSpaces({}, 20) + "\t" + a28 + "\n" + a28,
         Lines{withSpaces({}, 20) + "\t" + a28 + "\n" + a28}},
        {"42 characters", withSpaces({20}, 42), Lines{withSpaces({20}, 42)}},
        {"trimmed first", "  \n" + withSpaces({20}, 42) + "\t\u3000", Lines{withSpaces({20}, 42)}},
        {"blank", " \t\n\u2028 ", Lines{}},
        {"empty", "", Lines{}},
        {"42 characters of 84 code points", repeated(accentedE, 21) + " " + repeated(accentedE, 20),
         Lines{repeated(accentedE, 21) + " " + repeated(accentedE, 20)}},
        {"split by characters, not bytes",
         repeated(accentedE, 30) + " " + "abc " + repeated("x", 15),
         Lines{repeated(accentedE, 30), "abc " + repeated("x", 15)}},
        {"a space with a combining mark is no split point",
         std::string(30, 'a') + " \u0301" + std::string(30, 'b'),
         Lines{std::string(30, 'a') + " \u0301" + std::string(30, 'b')}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Captions::lines(c.text, 42), c.lines) << c.what;
    EXPECT_EQ(Captions::lines("ab cd", 4), (Lines{"ab", "cd"}));
    // A negative limit is accepted: any text is then too long, and the split comes out the same as
    // with 4.
    EXPECT_EQ(Captions::lines("ab cd", -1), (Lines{"ab", "cd"}));
}

TEST(Captions, SrtTime)
{
    struct Case
    {
        double t;
        const char* text;
    };
    // Times are rounded to the nearest millisecond, halves upwards, before they are taken apart,
    // so 59.9996 carries into the minute instead of showing 60 seconds. 3725.5 is 3600 + 120 +
    // 5.5. Hours grow past two digits. Negative times and NaN become zero, and infinity is held at
    // 1e12 seconds, which is 277777777 hours, 46 minutes and 40 seconds.
    for (const Case& c :
         {Case{-1, "00:00:00,000"}, Case{0, "00:00:00,000"}, Case{0.0005, "00:00:00,001"},
          Case{0.0004, "00:00:00,000"}, Case{59.9996, "00:01:00,000"}, Case{3725.5, "01:02:05,500"},
          Case{360000, "100:00:00,000"},
          Case{std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"},
          Case{std::numeric_limits<double>::infinity(), "277777777:46:40,000"}}) {
        EXPECT_EQ(Captions::srtTime(c.t), c.text) << c.t;
    }
}

// Source times up to 2 stay as they are, 4 to 6 move back by 2, 6 to 8 become 4 to 5, and later
// ones move back by 3. So 4.5 to 6 turns into 2.5 to 4, and 7 to 9 into 4.5 to 6.
TEST(Captions, SrtOfAnEditInOutputTime)
{
    // 2 … 4 cut out, 6 … 8 at double speed: 10 seconds of source become 7 of output.
    const TimeMap map(0, 10, {{2, 4, 0}, {6, 8, 2}});
    // The expected times below mean something only for a consistent map, so the test stops here if
    // it is not.
    ASSERT_EQ(map.checkInvariants(), "");
    const std::vector<Caption> captions{
        {0.5, 1.5, "First"},
        {1.0, 3.0, "Ends where the cut begins"},
        {2.5, 3.5, "Wholly cut away"},
        {4.5, 6.0, "The quick brown fox jumps over the lazy dog again"},
        {7.0, 9.0, "Twice as fast"},
        {9.99, 10.5, "Past the end"},
    };
    // Numbers count the entries written, so dropped captions leave no holes. "Past the end" is
    // dropped although it starts inside the source, since only 0.01 seconds of it remain before
    // 10. The fox sentence has 49 characters and breaks at the space after 25.
    EXPECT_EQ(Captions::srt(captions, map), "1\n"
                                            "00:00:00,500 --> 00:00:01,500\n"
                                            "First\n"
                                            "\n"
                                            "2\n"
                                            "00:00:01,000 --> 00:00:02,000\n"
                                            "Ends where the cut begins\n"
                                            "\n"
                                            "3\n"
                                            "00:00:02,500 --> 00:00:04,000\n"
                                            "The quick brown fox jumps\n"
                                            "over the lazy dog again\n"
                                            "\n"
                                            "4\n"
                                            "00:00:04,500 --> 00:00:06,000\n"
                                            "Twice as fast\n"
                                            "\n");
    EXPECT_EQ(Captions::srt({}, map), "");
    // When the only caption is cut away, the result is empty text, with no number or time line
    // left behind.
    EXPECT_EQ(Captions::srt({{2.5, 3.5, "Wholly cut away"}}, map), "");
}

TEST(Captions, SrtOfAPlainRange)
{
    const std::vector<Caption> captions{
        {0.5, 1.5, "Cut at the start"},
        {1.8, 2.6, "Inside"},
        {2.9, 3.5, "Cut at the end"},
        {3.2, 4.0, "After the range"},
    };
    // Times count from the start of the range and are clipped to it: 0.5 to 1.5 becomes 0 to 0.5,
    // and 2.9 to 3.5 becomes 1.9 to 2. The caption starting at 3.2 lies outside and gets no entry.
    EXPECT_EQ(Captions::srt(captions, 1, 3),
              "1\n00:00:00,000 --> 00:00:00,500\nCut at the start\n\n"
              "2\n00:00:00,800 --> 00:00:01,600\nInside\n\n"
              "3\n00:00:01,900 --> 00:00:02,000\nCut at the end\n\n");
}

TEST(Captions, CaptionRowsShowTheCaptionBeforeItsEnd)
{
    // The pieces are given out of order and with untidy text; the row sorts them by start, trims
    // the text and turns each run of white space into one space.
    PieceTrack<Caption> row(10, {{2, 3, " second\n\tcaption "}, {1, 2, "first"}});
    EXPECT_EQ(row.checkInvariants(), "");
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[1].text, "second caption");

    struct Case
    {
        double t;
        std::optional<std::size_t> index;
    };
    // A caption owns its start but not its end. At 2, where the first ends and the second begins,
    // the second is shown, and at 3 none is.
    for (const Case& c : {Case{0.5, std::nullopt}, Case{1, 0}, Case{1.99, 0}, Case{2, 1},
                          Case{2.5, 1}, Case{3, std::nullopt}}) {
        EXPECT_EQ(row.index(c.t), c.index) << c.t;
        // Both lookups have to agree on whether a caption is showing, or the row and the picture
        // could differ.
        EXPECT_EQ(row.active(c.t).has_value(), c.index.has_value()) << c.t;
        if (c.index) {
            EXPECT_EQ(row.active(c.t), row[*c.index]) << c.t;
        }
    }

    // Adding still refuses a time on a caption's end, as for every row.
    EXPECT_EQ(row.add(3, [](double s, double e) { return Caption{s, e, "x"}; }), std::nullopt);
    EXPECT_EQ(row.checkInvariants(), "");
    const auto added = row.add(5, [](double s, double e) { return Caption{s, e, " new  one "}; });
    EXPECT_EQ(row.checkInvariants(), "");
    // The new caption lands behind the two existing ones, so its index is 2. Asked for at 5, it
    // runs from 4.5 to 7.5, and its text is tidied as at construction.
    ASSERT_EQ(added, 2u);
    EXPECT_EQ(row[2], (Caption{4.5, 7.5, "new one"}));
    // Changing a piece in place tidies its text too: the line separator U+2028 becomes a space.
    row.update(2, [](Caption& c) { c.text = "a\u2028b"; });
    EXPECT_EQ(row.checkInvariants(), "");
    EXPECT_EQ(row[2].text, "a b");
    // An end at 1.1 would leave 0.1 seconds of a caption that starts at 1, so the end is held at
    // 1.3, a length of 0.3 seconds.
    row.setEnd(0, 1.1);
    EXPECT_EQ(row.checkInvariants(), "");
    EXPECT_NEAR(row[0].end, 1.3, 1e-12);
}

TEST(Captions, Json)
{
    const Caption caption{1.5, 2.25, "Hi \"there\""};
    const nlohmann::json j = caption;
    EXPECT_EQ(j.get<Caption>(), caption);
    const CaptionWord word{"word,", 0.5, 0.75};
    EXPECT_EQ(nlohmann::json(word).get<CaptionWord>(), word);

    // A missing text, an end given as a string and a text given as a number are each refused with
    // an exception; no default is filled in and no type converted.
    for (const char* bad : {R"({"start":0,"end":1})", R"({"start":0,"end":"1","text":"a"})",
                            R"({"start":0,"end":1,"text":7})"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<Caption>(), JsonError) << bad;
    }
    // Words are as strict as captions: this one lacks its end.
    EXPECT_THROW(nlohmann::json::parse(R"({"text":"a","start":0})").get<CaptionWord>(), JsonError);
}
