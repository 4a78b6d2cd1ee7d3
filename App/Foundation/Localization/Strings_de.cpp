#include "Foundation/Localization/Strings.h"

// German texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "Zevrin ist jetzt auf Deutsch"},
    {"Save drawing…", "Zeichnung sichern …"},
    {"Language", "Sprache"},
    {"Same as system", "Wie System"},
    {"Shortcut ", "Kurzbefehl "},
    {"OK", "OK"},
    {"Cancel", "Abbrechen"},
    {"No", "Nein"},
    {"Yes", "Ja"},
    {"No text found in that area", "In diesem Bereich wurde kein Text gefunden"},
    {"Text copied", "Text kopiert"},
    {"Screenshot saved and copied", "Screenshot gesichert und kopiert"},
    {"STEP %d OF %d", "SCHRITT %d VON %d"},
    {"Clip %d of %d", "Clip %d von %d"},
    {"crop|Free", "Frei"},
    {"crop|Reset", "Zurücksetzen"},
};
// clang-format on

} // namespace

std::span<const Row> de()
{
    return rows;
}

} // namespace zevrin::Strings
