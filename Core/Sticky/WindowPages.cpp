#include "Core/Sticky/WindowPages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace zevrin::WindowPages {
namespace {

// Class-hint names of the programs whose windows show pages, lower case. Browsers, code editors,
// document and image viewers, file managers and text editors with tabs or documents.
constexpr std::string_view pagedApplications[] = {
    // browsers
    "firefox", "firefox-esr", "navigator", "chromium", "chromium-browser", "google-chrome",
    "google-chrome-beta", "google-chrome-unstable", "microsoft-edge", "microsoft-edge-beta",
    "brave-browser", "opera", "vivaldi", "vivaldi-stable",
    // code editors (JetBrains IDEs are matched by their common prefix below)
    "code", "code-oss", "vscodium", "cursor",
    // document and image viewers
    "evince", "org.gnome.evince", "papers", "org.gnome.papers", "okular", "org.kde.okular", "eog",
    "org.gnome.eog", "loupe", "org.gnome.loupe", "atril", "xreader", "zathura", "gwenview",
    "org.kde.gwenview", "qpdfview", "ristretto", "acroread",
    // file managers
    "nautilus", "org.gnome.nautilus", "dolphin", "org.kde.dolphin", "thunar", "nemo", "caja",
    "pcmanfm", "pcmanfm-qt",
    // text editors
    "gedit", "org.gnome.gedit", "gnome-text-editor", "org.gnome.texteditor", "kate", "org.kde.kate",
    "kwrite", "org.kde.kwrite", "mousepad", "org.xfce.mousepad", "pluma", "xed", "featherpad"};

constexpr std::string_view jetbrainsPrefix = "jetbrains-";

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool paged(std::string_view name)
{
    if (name.empty())
        return false;
    const std::string lower = asciiLower(name);
    if (lower.size() > jetbrainsPrefix.size() && lower.starts_with(jetbrainsPrefix))
        return true;
    return std::find(std::begin(pagedApplications), std::end(pagedApplications), lower) !=
           std::end(pagedApplications);
}

// One decoded character and the bytes it took. A byte that does not start a well-formed UTF-8
// sequence decodes alone to a value no rule below accepts.
struct Decoded
{
    char32_t code;
    std::size_t length;
};

constexpr char32_t notACharacter = 0xFFFFFFFF;

Decoded decode(std::string_view s, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(at);
    if (b0 < 0x80)
        return {b0, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        code = b0 & 0x1Fu;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        code = b0 & 0x0Fu;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        code = b0 & 0x07u;
        minimum = 0x10000;
    } else {
        return {notACharacter, 1};
    }
    if (at + length > s.size())
        return {notACharacter, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80)
            return {notACharacter, 1};
        code = (code << 6) | (b & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {notACharacter, 1};
    return {code, length};
}

// First characters of the Unicode runs of ten decimal digits (general category Nd).
constexpr char32_t digitRuns[] = {
    0x0030,  0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,
    0x0BE6,  0x0C66,  0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,
    0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,
    0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,
    0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450,
    0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0,
    0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0};

bool isDigit(char32_t c)
{
    if (c >= 0x1D7CE && c <= 0x1D7FF) // mathematical digits: five runs in a row
        return true;
    return std::any_of(std::begin(digitRuns), std::end(digitRuns),
                       [c](char32_t first) { return c >= first && c < first + 10; });
}

// Space separators (general category Zs).
bool isSpaceSeparator(char32_t c)
{
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Any white space, line breaks included.
bool isWhitespace(char32_t c)
{
    return isSpaceSeparator(c) || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool isMarker(char32_t c)
{
    return c == U'\u25CF' || c == U'\u2022' || c == U'*';
}

std::size_t skipWhitespace(std::string_view s, std::size_t at)
{
    while (at < s.size()) {
        const Decoded d = decode(s, at);
        if (!isWhitespace(d.code))
            break;
        at += d.length;
    }
    return at;
}

// The end of one counter such as "(3)" or "(12+)" starting at `at`, or `at` when there is none.
std::size_t counterEnd(std::string_view s, std::size_t at)
{
    if (at >= s.size() || s[at] != '(')
        return at;
    std::size_t i = at + 1;
    std::size_t digits = 0;
    while (i < s.size()) {
        const Decoded d = decode(s, i);
        if (!isDigit(d.code))
            break;
        i += d.length;
        ++digits;
    }
    if (digits == 0)
        return at;
    if (i < s.size() && s[i] == '+')
        ++i;
    if (i >= s.size() || s[i] != ')')
        return at;
    return i + 1;
}

} // namespace

bool hasPages(const ApplicationIdentity& application)
{
    return paged(application.className) || paged(application.instance);
}

std::string withoutTitleNoise(std::string_view title)
{
    // Each piece of noise is a counter or a marker, followed by any white space; the run of them
    // at the start of the title goes.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = counterEnd(title, start);
        if (end == start && start < title.size()) {
            const Decoded d = decode(title, start);
            if (isMarker(d.code))
                end = start + d.length;
        }
        if (end == start)
            break;
        start = skipWhitespace(title, end);
    }

    // Trim spaces and tabs, not line breaks, at both ends.
    const auto trimmable = [](char32_t c) { return c == U'\t' || isSpaceSeparator(c); };
    std::size_t first = start;
    while (first < title.size()) {
        const Decoded d = decode(title, first);
        if (!trimmable(d.code))
            break;
        first += d.length;
    }
    std::size_t last = first; // end of the last character that is kept
    for (std::size_t i = first; i < title.size();) {
        const Decoded d = decode(title, i);
        i += d.length;
        if (!trimmable(d.code))
            last = i;
    }
    return std::string(title.substr(first, last - first));
}

std::optional<std::string> pageKey(const ApplicationIdentity& application,
                                   const std::optional<std::string>& title)
{
    if (!hasPages(application) || !title || title->empty())
        return std::nullopt;
    return withoutTitleNoise(*title);
}

} // namespace zevrin::WindowPages
