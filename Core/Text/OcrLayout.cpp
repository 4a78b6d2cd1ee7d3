/*
 * Rebuilding runs in passes: usable pieces are measured, grouped into lines by their vertical
 * middles, joined with plain spaces to judge whether they read as code, and only then written out
 * with their gaps. That order matters, because the code verdict covers the whole text and decides
 * how each line's spacing is written. Gap limits are multiples of the median piece height or the
 * average character width, so they follow the size of the text. Nothing is kept between calls.
 */
#include "Core/Text/OcrLayout.h"

#include "Core/Text/Graphemes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zevrin::OcrLayout {

namespace {

// Gaps and indentation are measured against the text's own size.
constexpr double paragraphGapHeights = 0.9;
constexpr double columnGapHeights = 1.5;
constexpr double columnGapCharacters = 4;
constexpr double sameLineHeights = 0.5;
constexpr double codeLineShare = 0.3;

std::string_view trimView(std::string_view text)
{
    return Graphemes::trimmed(text, Graphemes::isSpaceOrTab);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix, and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isCodeLine(const std::string& line)
{
    const std::string_view text = trimView(line);
    for (std::string_view end : {"{", "}", ";"}) {
        if (endsWith(text, end))
            return true;
    }
    // The space after a keyword is part of the match, so "returned" or "default" at the start of a
    // line does not count.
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
    // Borrowed from the vector passed to rebuild; sorting moves only the Placed values, so it
    // stays valid throughout that call.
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
    // With middles in ascending order, a piece can only belong to the last line begun, so one pass
    // is enough.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.midY < b.midY; });
    std::vector<TextLine> lines;
    for (const Placed& p : placed) {
        // Compared with the line's first piece, never its latest, so that a slanted row splits
        // once it has drifted half a height.
        if (!lines.empty()) {
            const Placed& first = lines.back().front();
            // The smaller height sets the limit: heights 20 and 12 give 6, so middles 5 apart
            // share a line and middles 6 apart do not.
            if (std::abs(p.midY - first.midY) <
                sameLineHeights * std::min(p.height, first.height)) {
                lines.back().push_back(p);
                continue;
            }
        }
        lines.push_back({p});
    }
    // Sorting left to right must wait until grouping is done, since it changes which piece is
    // first and grouping measures against the first.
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
    return Graphemes::count(text);
}

} // namespace detail

bool looksLikeCode(const std::vector<std::string>& lines)
{
    // This also covers empty input, where 0 >= 0 below would answer yes.
    if (lines.size() < 2)
        return false;
    const auto codeLines = std::count_if(lines.begin(), lines.end(), isCodeLine);
    // Of six lines two are enough (2 >= 1.8); of seven they are not (2 < 2.1).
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
    // For an even count this is the upper middle: 10, 12, 20, 40 gives 20.
    const double medianHeight = heights[heights.size() / 2];
    // Average advance over all pieces, such as 300 pixels for 30 characters giving 10. The floor
    // of one pixel keeps the indentation's divisor above zero.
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
            // Single spaces let a pattern span pieces: "x", "=>" and "y" become "x => y", which
            // isCodeLine recognises.
            text += p.piece->text;
        }
        lineTexts.push_back(std::move(text));
    }
    const bool code = looksLikeCode(lineTexts);

    const double paragraphGap = paragraphGapHeights * medianHeight;
    // The larger limit wins: height 20 and character width 10 give 30 and 40, so only gaps over 40
    // become tabs.
    const double columnGap =
        std::max(columnGapHeights * medianHeight, columnGapCharacters * characterWidth);

    std::string result;
    double previousBottom = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        // The first piece is the leftmost, not necessarily the tallest, so the line's extent is
        // taken over all its pieces.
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
            // With the margin at 100 and characters 10 wide, a line starting at 140 gets 4 spaces.
            const double indent = std::round((line.front().minX - leftMargin) / characterWidth);
            // Converting a NaN or infinite value to an integer would be undefined, hence the
            // finite test.
            if (std::isfinite(indent) && indent >= 1)
                result.append(static_cast<std::size_t>(indent), ' ');
        }
        for (std::size_t k = 0; k < line.size(); ++k) {
            // Overlapping pieces have a negative gap and still get one space.
            if (k > 0)
                result += line[k].minX - line[k - 1].maxX > columnGap ? '\t' : ' ';
            result += trimView(line[k].piece->text);
        }
    }
    return result;
}

} // namespace zevrin::OcrLayout
