#include "Foundation/Localization/Strings.h"

// Italian texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "Zevrin ora è in italiano"},
    {"Save drawing…", "Salva disegno…"},
    {"Language", "Lingua"},
    {"Same as system", "Come il sistema"},
    {"Shortcut ", "Scorciatoia "},
    {"OK", "OK"},
    {"Cancel", "Annulla"},
    {"No", "No"},
    {"Yes", "Sì"},
    {"No text found in that area", "Nessun testo trovato in quest'area"},
    {"Text copied", "Testo copiato"},
    {"Screenshot saved and copied", "Screenshot salvato e copiato"},
    {"STEP %d OF %d", "PASSO %d DI %d"},
    {"Clip %d of %d", "Clip %d di %d"},
    {"crop|Free", "Libero"},
    {"crop|Reset", "Ripristina"},
};
// clang-format on

} // namespace

std::span<const Row> it()
{
    return rows;
}

} // namespace zevrin::Strings
