/*
 * Checks how UTF-8 text is split into the characters a reader perceives, and how white space is
 * classified and trimmed. Text goes in as raw bytes, broken ones included, and boundaries come out
 * as byte offsets. Trimming takes one of the classifiers as its argument, which decides whether
 * line breaks at the ends go too.
 */
#include "Core/Text/Graphemes.h"

#include <gtest/gtest.h>

#include <string>

using namespace zevrin;

TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::size_t count;
    };
    // Flags pair from the left, so five regional indicators make two flags and a single one left
    // over, three in all. A mark cannot attach to a control character, so the letter, the control
    // and the mark count as three. Each byte that is not valid UTF-8 counts as its own character,
    // so broken input never loses its length.
    const Case cases[] = {
        {"empty", "", 0},
        {"ASCII", "Hello, world", 12},
        {"precomposed and decomposed accents", "caf\u00E9 cafe\u0301", 9},
        {"several marks on one base", "a\u0301\u0323\u0308", 1},
        {"CR LF is one, LF CR two", "a\r\nb\n\rc", 6},
        // न म स् ते: without the newer conjunct rule स्ते is two characters.
        {"Devanagari vowel signs and virama join their consonant",
         "\u0928\u092E\u0938\u094D\u0924\u0947", 4},
        {"Devanagari full stop stands alone", "\u0939\u0948\u0964", 2},
        {"flags pair regional indicators", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", 3},
        {"skin tone", "\U0001F44D\U0001F3FD!", 2},
        {"family joined by zero-width joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        {"a joiner after a letter does not join the next letter", "a\u200Db", 2},
        {"variation selector", "\u2764\uFE0F", 1},
        {"Hangul jamo make one syllable", "\u1100\u1161\u11A8\uAC00\u11A8", 2},
        {"Hangul syllables stand alone", "\uD55C\uAD6D\uC5B4", 3},
        {"Thai SARA AM joins", "\u0E01\u0E33", 1},
        {"a mark at the start is a character", "\u0301a", 2},
        {"controls stand alone", std::string("a\x01\u0301", 4), 3},
        {"broken bytes count one each", std::string("a\xC3\xFF\xE2\x82", 5), 5},
        {"an overlong encoding is broken bytes", std::string("\xC0\xAF", 2), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graphemes::count(c.text), c.count) << c.what;

    // Both ends are boundaries, so there is one more boundary than characters; empty text has just
    // the 0.
    EXPECT_EQ(Graphemes::boundaries(""), (std::vector<std::size_t>{0}));
    // The accent takes two bytes after the e, so that character spans bytes 1 to 4.
    EXPECT_EQ(Graphemes::boundaries("ae\u0301b"), (std::vector<std::size_t>{0, 1, 4, 5}));
}

TEST(Graphemes, WhiteSpaceAndTrimming)
{
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000'}) {
        // The cast prints the code point as a number, as C++20 streams do not accept a char32_t.
        EXPECT_TRUE(Graphemes::isSpaceOrTab(c)) << static_cast<unsigned>(c);
        EXPECT_TRUE(Graphemes::isWhiteSpace(c)) << static_cast<unsigned>(c);
        EXPECT_FALSE(Graphemes::isLineBreak(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2028', U'\u2029'}) {
        EXPECT_FALSE(Graphemes::isSpaceOrTab(c)) << static_cast<unsigned>(c);
        EXPECT_TRUE(Graphemes::isWhiteSpace(c)) << static_cast<unsigned>(c);
    }
    // Zero-width space and the byte order mark are invisible but are not white space in Unicode,
    // so trimming leaves them.
    for (char32_t c : {U'a', U'\u200B', U'\u0301', U'\uFEFF'})
        EXPECT_FALSE(Graphemes::isWhiteSpace(c)) << static_cast<unsigned>(c);

    // Trimming stops at the first character the classifier refuses: here the line break stays and
    // shields what precedes it.
    EXPECT_EQ(Graphemes::trimmed(" \t a b\n \u3000", Graphemes::isSpaceOrTab), "a b\n");
    EXPECT_EQ(Graphemes::trimmed(" \t a b\n \u3000", Graphemes::isWhiteSpace), "a b");
    EXPECT_EQ(Graphemes::trimmed("\u2028\n", Graphemes::isWhiteSpace), "");
    // A broken byte is not white space, so it stays, and the space after it is still trimmed.
    EXPECT_EQ(Graphemes::trimmed(std::string("\xFF ", 2), Graphemes::isWhiteSpace), "\xFF");
}
