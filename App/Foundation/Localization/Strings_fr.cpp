#include "Foundation/Localization/Strings.h"

// French texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "Zevrin est maintenant en français"},
    {"Save drawing…", "Enregistrer le dessin…"},
    {"Language", "Langue"},
    {"Same as system", "Langue du système"},
    {"Shortcut ", "Raccourci "},
    {"OK", "OK"},
    {"Cancel", "Annuler"},
    {"No", "Non"},
    {"Yes", "Oui"},
    {"No text found in that area", "Aucun texte trouvé dans cette zone"},
    {"Text copied", "Texte copié"},
    {"Screenshot saved and copied", "Capture enregistrée et copiée"},
    {"STEP %d OF %d", "ÉTAPE %d SUR %d"},
    {"Clip %d of %d", "Clip %d sur %d"},
    {"crop|Free", "Libre"},
    {"crop|Reset", "Réinitialiser"},
};
// clang-format on

} // namespace

std::span<const Row> fr()
{
    return rows;
}

} // namespace zevrin::Strings
