#include "Foundation/Localization/Strings.h"

// Spanish texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "Zevrin ya está en español"},
    {"Save drawing…", "Guardar dibujo…"},
    {"Language", "Idioma"},
    {"Same as system", "Igual que el sistema"},
    {"Shortcut ", "Atajo "},
    {"OK", "Aceptar"},
    {"Cancel", "Cancelar"},
    {"No", "No"},
    {"Yes", "Sí"},
    {"No text found in that area", "No hay texto en esa zona"},
    {"Text copied", "Texto copiado"},
    {"Screenshot saved and copied", "Captura guardada y copiada"},
    {"STEP %d OF %d", "PASO %d DE %d"},
    {"Clip %d of %d", "Clip %d de %d"},
    {"crop|Free", "Libre"},
    {"crop|Reset", "Restablecer"},
};
// clang-format on

} // namespace

std::span<const Row> es()
{
    return rows;
}

} // namespace zevrin::Strings
