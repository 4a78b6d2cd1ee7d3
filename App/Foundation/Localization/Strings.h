#pragma once
// The translation tables as data. Each language other than English has one list of
// (English key, text) rows in key-list order; `Language` turns a list into its lookup table.
//
// Rules every row keeps (the tests check them): the key is in `keys()`, keys are unique within a
// list, the text is not empty, it carries the same "%d" and "%@" placeholders as its key, and the
// product word "Zevrin" stays untranslated. A key written "context|Text" is translated for the
// part after the "|" only.

#include <span>
#include <string_view>

namespace zevrin::Strings {

struct Row
{
    std::string_view key;
    std::string_view text;
};

// Every user-interface key, in table order. The keys follow the Linux wording: "this
// computer", "the system", "Files", the system tray, the desktop's autostart, and Ctrl, Alt,
// Shift for the modifier keys.
std::span<const std::string_view> keys();

std::span<const Row> de();
std::span<const Row> es();
std::span<const Row> fr();
std::span<const Row> hi();
std::span<const Row> it();
std::span<const Row> pt();

} // namespace zevrin::Strings
