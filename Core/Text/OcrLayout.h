#pragma once
// Turns the loose pieces a text recogniser returns back into text that reads like the screen
// did: pieces of one line are joined left to right, a wide horizontal gap becomes a tab, a wide
// vertical gap becomes an empty line, and text that looks like program code keeps its
// indentation instead of empty lines.

#include "Core/Geometry/Geometry.h"

#include <string>
#include <vector>

namespace zevrin::OcrLayout {

// One recognised piece of text. `rect` is in pixels of the recognised image, origin top-left,
// y downwards; `text` is UTF-8 as recognised, possibly with spaces at its ends.
struct Piece
{
    std::string text;
    Rect rect;

    friend bool operator==(const Piece&, const Piece&) = default;
};

// The rebuilt text: lines separated by single line feeds, none at the end. Never fails; pieces
// that are blank or have no height are dropped.
std::string rebuild(const std::vector<Piece>& pieces);

// Whether the lines (one string each) read as program code.
bool looksLikeCode(const std::vector<std::string>& lines);

// Helpers of the layout, exposed for their own tests.
namespace detail {
// Trims horizontal whitespace (space separators and the tab, not line feeds) at both ends.
std::string trimmed(const std::string& text);
// Counts user-perceived characters; combining marks, joiners, variation selectors and the
// second half of a flag join the character before them.
std::size_t characterCount(const std::string& text);
} // namespace detail

} // namespace zevrin::OcrLayout
