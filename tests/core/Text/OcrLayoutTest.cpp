#include "Core/Text/OcrLayout.h"

#include <gtest/gtest.h>

using namespace zevrin;
using OcrLayout::Piece;

TEST(OcrLayout, NothingToRead)
{
    EXPECT_EQ(OcrLayout::rebuild({}), "");
    EXPECT_EQ(OcrLayout::rebuild({{"   ", Rect(0, 0, 50, 20)},
                                  {"\t\u00A0\u3000", Rect(0, 30, 50, 20)},
                                  {"flat", Rect(0, 60, 50, 0)},
                                  {"null", Rect::null()}}),
              "");
}

TEST(OcrLayout, ParagraphsAndColumns)
{
    const Piece hello{"Hello", Rect(10, 10, 50, 20)};
    const Piece next{"Next", Rect(10, 80, 40, 20)};
    // Character width 140 / 14 = 10, so the column gap is 40 and the paragraph gap 18.
    EXPECT_EQ(OcrLayout::rebuild({next, {"world", Rect(70, 12, 50, 20)}, hello}),
              "Hello world\n\nNext");
    EXPECT_EQ(OcrLayout::rebuild({hello, {"world", Rect(110, 12, 50, 20)}, next}),
              "Hello\tworld\n\nNext");
    // Lines closer than the paragraph gap follow each other directly; pieces of a line are
    // ordered by x whatever order they came in.
    EXPECT_EQ(
        OcrLayout::rebuild(
            {{"b", Rect(40, 0, 10, 20)}, {"a", Rect(20, 2, 10, 20)}, {"c", Rect(0, 30, 10, 20)}}),
        "a b\nc");
}

TEST(OcrLayout, CodeKeepsIndentation)
{
    const std::vector<Piece> code{{"func f() {", Rect(10, 10, 100, 20)},
                                  {"return 1", Rect(50, 40, 80, 20)},
                                  {"}", Rect(10, 70, 10, 20)}};
    EXPECT_EQ(OcrLayout::rebuild(code), "func f() {\n    return 1\n}");

    // A single line is never code: its offset is dropped.
    EXPECT_EQ(OcrLayout::rebuild({{"return x;", Rect(80, 10, 90, 20)}}), "return x;");
    // Prose keeps no indentation, but gets its empty lines.
    EXPECT_EQ(OcrLayout::rebuild(
                  {{"Dear reader", Rect(10, 10, 110, 20)}, {"indented", Rect(60, 70, 80, 20)}}),
              "Dear reader\n\nindented");
}

TEST(OcrLayout, LineGrouping)
{
    // Mid y 20 and 30 differ by exactly half the smaller height: two lines.
    EXPECT_EQ(OcrLayout::rebuild({{"a", Rect(0, 10, 10, 20)}, {"b", Rect(20, 20, 10, 20)}}),
              "a\nb");
    EXPECT_EQ(OcrLayout::rebuild({{"a", Rect(0, 10, 10, 20)}, {"b", Rect(20, 19.9, 10, 20)}}),
              "a b");
    // A drifting row is compared with its first piece, not the latest one.
    EXPECT_EQ(OcrLayout::rebuild({{"one", Rect(0, 0, 30, 20)},
                                  {"two", Rect(40, 6, 30, 20)},
                                  {"three", Rect(80, 12, 50, 20)}}),
              "one two\nthree");
    // Negative sizes are read as their standardised rectangles.
    EXPECT_EQ(
        OcrLayout::rebuild({{"right", Rect(120, 30, -50, -20)}, {"left", Rect(0, 10, 40, 20)}}),
        "left right");
}

TEST(OcrLayout, MeasuresAndTrimming)
{
    // Heights 10, 12, 20, 30: the median is 20, so the paragraph gap is 18 (a gap of 19 makes
    // an empty line); inner spaces stay, only the ends are trimmed.
    EXPECT_EQ(OcrLayout::rebuild({{" a  b ", Rect(0, 0, 10, 10)},
                                  {"c", Rect(0, 29, 10, 12)},
                                  {"d", Rect(0, 60, 10, 20)},
                                  {"e", Rect(0, 100, 10, 30)}}),
              "a  b\n\nc\n\nd\n\ne");
    EXPECT_EQ(OcrLayout::rebuild({{"a", Rect(0, 0, 10, 10)},
                                  {"c", Rect(0, 28, 10, 12)},
                                  {"d", Rect(0, 40, 10, 20)},
                                  {"e", Rect(0, 78, 10, 30)}}),
              "a\nc\nd\ne");
}

TEST(OcrLayout, CharacterWidthCountsPerceivedCharacters)
{
    struct Case
    {
        const char* text;
        std::size_t count;
    };
    for (const Case& c :
         {Case{"", 0}, Case{"abc", 3}, Case{"e\u0301t\u00E9", 3},
          Case{"\u0928\u092E\u0938\u094D\u0924\u0947", 4},
          Case{"\U0001F1E9\U0001F1EA\U0001F1EB", 2}, Case{"\U0001F469\u200D\U0001F4BB!", 2},
          Case{"\U0001F44D\U0001F3FD", 1}, Case{"a\r\nb", 3}, Case{"\xFF\xC3", 2}}) {
        EXPECT_EQ(OcrLayout::detail::characterCount(c.text), c.count) << c.text;
    }
    EXPECT_EQ(OcrLayout::detail::trimmed("\u2003 x y\t\u00A0"), "x y");
    EXPECT_EQ(OcrLayout::detail::trimmed("\nx\n"), "\nx\n");

    // Character width 200 / 5 = 40 makes the column gap 160: a 100-pixel gap is a space.
    EXPECT_EQ(OcrLayout::rebuild(
                  {{"e\u0301e\u0301", Rect(0, 0, 100, 20)}, {"abc", Rect(200, 0, 100, 20)}}),
              "e\u0301e\u0301 abc");
}

TEST(OcrLayout, LooksLikeCode)
{
    struct Case
    {
        std::vector<std::string> lines;
        bool code;
    };
    const Case cases[] = {
        {{"int x = 1;"}, false},
        {{"plain words", "more words", "a third line"}, false},
        {{"  }  ", "text", "text"}, true}, // 1 of 3 is at least 0.3
        {{"x", "x", "x", "x", "#include <a>"}, false},
        {{"x", "x", "#include <a>"}, true},
        {{"def f(x):", "y"}, true},
        {{"const f = a => b", "y"}, true},
        {{"run();", "y"}, true},
        {{"call(); now", "y"}, true},
        {{"import os", "y"}, true},
        {{"// note", "y"}, true},
        {{"Return home", "Func", "DEF x"}, false},
        {{"returns", "imported"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OcrLayout::looksLikeCode(c.lines), c.code) << c.lines.front();
}
