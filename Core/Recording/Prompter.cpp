#include "Core/Recording/Prompter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zevrin::Prompter {

namespace {

// Unicode White_Space, which includes the line breaks U+000A to U+000D, U+0085, U+2028, U+2029.
bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 sequence at `i` and advances past it. A malformed byte counts as one
// character that is not white space, so broken text never splits words it should not.
char32_t nextCharacter(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0u) != 0x80u) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3Fu);
    }
    i += length;
    return c;
}

} // namespace

int clampWPM(int wpm)
{
    return std::clamp(wpm, minWPM, maxWPM);
}

double clampFont(double font)
{
    return std::min(std::max(font, minFont), maxFont);
}

int words(std::string_view text)
{
    int count = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        if (isWhiteSpace(nextCharacter(text, i))) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

double duration(int words, int wpm)
{
    if (words <= 0)
        return 0;
    return static_cast<double>(words) / static_cast<double>(clampWPM(wpm)) * 60;
}

double speed(double textHeight, int words, int wpm)
{
    if (words <= 0)
        return 0;
    const double d = duration(words, wpm);
    return d > 0 ? std::max(textHeight, 0.0) / d : 0;
}

double remaining(double offset, double textHeight, int words, int wpm)
{
    if (!(textHeight > 0))
        return 0;
    const double ahead = std::clamp(textHeight - offset, 0.0, textHeight);
    return duration(words, wpm) * ahead / textHeight;
}

std::string clock(double seconds)
{
    // NaN counts as 0; the upper bound only keeps the conversion defined.
    const double s = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, 1e15);
    // Halves away from zero are halves up here, since s is never negative; adding a half and
    // flooring would round the largest value below a half up as well.
    const auto whole = static_cast<long long>(std::round(s));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

void Scroll::advance(double elapsedSeconds, double speedPoints, double textHeight)
{
    if (!running || !(elapsedSeconds > 0))
        return;
    offset += elapsedSeconds * speedPoints;
    if (offset >= textHeight) {
        offset = std::max(textHeight, 0.0);
        running = false;
        ended = true;
    }
}

void Scroll::nudge(double delta, double textHeight)
{
    offset = std::min(std::max(textHeight, 0.0), std::max(offset + delta, 0.0));
    if (textHeight > offset)
        ended = false;
}

void Scroll::restart()
{
    offset = 0;
    ended = false;
}

} // namespace zevrin::Prompter
