#include "Foundation/Localization/Strings.h"

// Hindi texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "Zevrin अब हिन्दी में है"},
    {"Save drawing…", "ड्रॉइंग सेव करें…"},
    {"Language", "भाषा"},
    {"Same as system", "सिस्टम की भाषा"},
    {"Shortcut ", "शॉर्टकट "},
    {"OK", "ठीक है"},
    {"Cancel", "रद्द करें"},
    {"No", "नहीं"},
    {"Yes", "हाँ"},
    {"No text found in that area", "इस हिस्से में कोई टेक्स्ट नहीं मिला"},
    {"Text copied", "टेक्स्ट कॉपी हो गया"},
    {"Screenshot saved and copied", "स्क्रीनशॉट सेव और कॉपी हो गया"},
    {"STEP %d OF %d", "स्टेप %d / %d"},
    {"Clip %d of %d", "क्लिप %d / %d"},
    {"crop|Free", "फ़्री"},
    {"crop|Reset", "रीसेट"},
};
// clang-format on

} // namespace

std::span<const Row> hi()
{
    return rows;
}

} // namespace zevrin::Strings
