#pragma once
// User-perceived characters (grapheme clusters) of UTF-8 text, for the places that count or cut
// text the way a reader sees it: caption grouping and line breaking, where "a", "é" written as
// e + combining accent, "👍🏽", "🇩🇪" and "कि" are one character each.
//
// Why here and not ICU or the toolkit: the caption rules and the SRT file are written by the
// core library, which links nothing but the standard library and nlohmann-json, and must give
// the same answer in the tests, in the editor and in the saved file. A counting callback handed
// in by the application would have to reach every caption function (grouping, line breaking,
// the SRT text) and cut by position as well as count, so the rules would depend on who calls
// them. The segmentation is therefore our own, following the extended grapheme cluster rules of
// Unicode's text segmentation report with compact tables:
//   - kept together: CR LF; a base and every following combining mark (general categories Mn,
//     Me and Mc of Unicode 14, which covers the Devanagari vowel signs and virama), zero-width
//     joiner and non-joiner, variation selectors, emoji skin tones and tags; Hangul syllables
//     made of jamo; pairs of regional indicators (flags); pictograph ZWJ pictograph sequences;
//   - limits: "extended pictographic" is approximated by the symbol and emoji blocks; prepended
//     concatenation marks and the newer Indic conjunct rule (consonant virama consonant as one
//     character) are not applied; characters assigned after Unicode 14 count as plain letters
//     unless they fall inside a run of marks.
// Text that is not valid UTF-8 is never rejected: each broken byte is one character.

#include <cstddef>
#include <string_view>
#include <vector>

namespace zevrin::Graphemes {

// One decoded code point and the offset just past its bytes; a malformed byte decodes alone as
// U+FFFD.
struct Scalar
{
    char32_t value;
    std::size_t end;
};
Scalar decode(std::string_view text, std::size_t at);

// The byte offset where each character starts, followed by text.size(); {0} for empty text.
std::vector<std::size_t> boundaries(std::string_view text);
std::size_t count(std::string_view text);

// Unicode White_Space; of it, the line breaks (U+000A … U+000D, U+0085, U+2028, U+2029); and
// the rest, the space separators with the tab.
bool isWhiteSpace(char32_t c);
bool isLineBreak(char32_t c);
bool isSpaceOrTab(char32_t c);

// The text without the code points that `drop` accepts at either end.
std::string_view trimmed(std::string_view text, bool (*drop)(char32_t));

} // namespace zevrin::Graphemes
