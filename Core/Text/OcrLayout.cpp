#include "Core/Text/OcrLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zevrin::OcrLayout {

namespace {

// Gaps and indentation are measured against the text's own size.
constexpr double paragraphGapHeights = 0.9;
constexpr double columnGapHeights = 1.5;
constexpr double columnGapCharacters = 4;
constexpr double sameLineHeights = 0.5;
constexpr double codeLineShare = 0.3;

// One decoded code point and the end of the bytes it came from. A malformed byte decodes alone
// as U+FFFD so that nothing is skipped or read past the end.
struct CodePoint
{
    char32_t value;
    std::size_t end;
};

CodePoint decodeAt(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, i + 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0u) == 0x80u;
        value = (value << 6) | (next & 0x3Fu);
    }
    valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    if (!valid)
        return {U'\uFFFD', i + 1};
    return {value, i + length};
}

// Horizontal whitespace: the space separators of Unicode and the tab.
bool isWhitespace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Code points that never begin a user-perceived character: combining marks of the scripts the
// recogniser reads, joiners, variation selectors, emoji modifiers and tags, Hangul vowel and
// final jamo.
constexpr std::array<std::pair<char32_t, char32_t>, 34> extendRanges{{
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0900, 0x0903},
    {0x093A, 0x093C}, {0x093E, 0x094F},   {0x0951, 0x0957},   {0x0962, 0x0963},   {0x0981, 0x0983},
    {0x09BC, 0x09BC}, {0x09BE, 0x09CD},   {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200C, 0x200D}, {0x20D0, 0x20FF},   {0x3099, 0x309A},   {0xD7B0, 0xD7FF},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
}};

bool extendsPrevious(char32_t c)
{
    if (c < extendRanges.front().first)
        return false;
    return std::any_of(extendRanges.begin(), extendRanges.end(),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

std::string_view trimView(std::string_view text)
{
    std::size_t first = text.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = decodeAt(text, i);
        if (!isWhitespace(cp.value)) {
            first = std::min(first, i);
            last = cp.end;
        }
        i = cp.end;
    }
    return first < last ? text.substr(first, last - first) : std::string_view();
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isCodeLine(const std::string& line)
{
    const std::string_view text = trimView(line);
    for (std::string_view end : {"{", "}", ";"}) {
        if (endsWith(text, end))
            return true;
    }
    for (std::string_view start : {"}", "def ", "func ", "return ", "import ", "//", "#include"}) {
        if (startsWith(text, start))
            return true;
    }
    return text.find(" => ") != std::string_view::npos ||
           text.find("();") != std::string_view::npos;
}

// A kept piece with the measures of its standardised rectangle, worked out once.
struct Placed
{
    const Piece* piece;
    double minX;
    double maxX;
    double minY;
    double maxY;
    double midY;
    double height;

    Placed(const Piece& p, const Rect& r)
        : piece(&p), minX(r.minX()), maxX(r.maxX()), minY(r.minY()), maxY(r.maxY()), midY(r.midY()),
          height(r.height())
    {
    }
};

using TextLine = std::vector<Placed>;

std::vector<TextLine> groupIntoLines(std::vector<Placed> placed)
{
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.midY < b.midY; });
    std::vector<TextLine> lines;
    for (const Placed& p : placed) {
        // Compared with the line's first piece, never its latest, so that a slanted row splits
        // once it has drifted half a height.
        if (!lines.empty()) {
            const Placed& first = lines.back().front();
            if (std::abs(p.midY - first.midY) <
                sameLineHeights * std::min(p.height, first.height)) {
                lines.back().push_back(p);
                continue;
            }
        }
        lines.push_back({p});
    }
    for (TextLine& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const Placed& a, const Placed& b) { return a.minX < b.minX; });
    }
    return lines;
}

} // namespace

namespace detail {

std::string trimmed(const std::string& text)
{
    return std::string(trimView(text));
}

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    bool afterJoiner = false;
    bool openFlag = false;
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint cp = decodeAt(text, i);
        i = cp.end;
        const char32_t c = cp.value;
        const bool joins =
            count > 0 && (afterJoiner || extendsPrevious(c) || (previous == U'\r' && c == U'\n') ||
                          (openFlag && isRegionalIndicator(c)));
        // Regional indicators pair up into flags: the first of a pair opens one, the second
        // closes it.
        openFlag = isRegionalIndicator(c) && !joins;
        if (!joins)
            ++count;
        afterJoiner = c == 0x200D;
        previous = c;
    }
    return count;
}

} // namespace detail

bool looksLikeCode(const std::vector<std::string>& lines)
{
    if (lines.size() < 2)
        return false;
    const auto codeLines = std::count_if(lines.begin(), lines.end(), isCodeLine);
    return static_cast<double>(codeLines) >= codeLineShare * static_cast<double>(lines.size());
}

std::string rebuild(const std::vector<Piece>& pieces)
{
    std::vector<Placed> placed;
    placed.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        const Rect rect = piece.rect.standardized();
        if (rect.height() > 0 && !trimView(piece.text).empty())
            placed.emplace_back(piece, rect);
    }
    if (placed.empty())
        return {};

    std::vector<double> heights;
    heights.reserve(placed.size());
    double widthSum = 0;
    std::size_t characters = 0;
    double leftMargin = placed.front().minX;
    for (const Placed& p : placed) {
        heights.push_back(p.height);
        widthSum += p.maxX - p.minX;
        characters += detail::characterCount(p.piece->text);
        leftMargin = std::min(leftMargin, p.minX);
    }
    std::sort(heights.begin(), heights.end());
    const double medianHeight = heights[heights.size() / 2];
    const double characterWidth =
        std::max(widthSum / static_cast<double>(characters < 2 ? 1 : characters), 1.0);

    const std::vector<TextLine> lines = groupIntoLines(std::move(placed));

    std::vector<std::string> lineTexts;
    lineTexts.reserve(lines.size());
    for (const TextLine& line : lines) {
        std::string text;
        for (const Placed& p : line) {
            if (&p != &line.front())
                text += ' ';
            text += p.piece->text;
        }
        lineTexts.push_back(std::move(text));
    }
    const bool code = looksLikeCode(lineTexts);

    const double paragraphGap = paragraphGapHeights * medianHeight;
    const double columnGap =
        std::max(columnGapHeights * medianHeight, columnGapCharacters * characterWidth);

    std::string result;
    double previousBottom = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        double lineTop = line.front().minY;
        double lineBottom = line.front().maxY;
        for (const Placed& p : line) {
            lineTop = std::min(lineTop, p.minY);
            lineBottom = std::max(lineBottom, p.maxY);
        }
        if (i > 0) {
            result += '\n';
            if (!code && lineTop - previousBottom > paragraphGap)
                result += '\n';
        }
        previousBottom = lineBottom;

        if (code) {
            const double indent = std::round((line.front().minX - leftMargin) / characterWidth);
            if (std::isfinite(indent) && indent >= 1)
                result.append(static_cast<std::size_t>(indent), ' ');
        }
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (k > 0)
                result += line[k].minX - line[k - 1].maxX > columnGap ? '\t' : ' ';
            result += trimView(line[k].piece->text);
        }
    }
    return result;
}

} // namespace zevrin::OcrLayout
