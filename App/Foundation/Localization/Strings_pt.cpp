#include "Foundation/Localization/Strings.h"

// Portuguese (Brazil) texts. Rows in key-list order; keys missing here show in English.

namespace zevrin::Strings {

namespace {

// One text per line, so a key reads and greps as the app shows it.
// clang-format off
constexpr Row rows[] = {
    {"Zevrin is now in English", "O Zevrin agora está em português"},
    {"Save drawing…", "Salvar desenho…"},
    {"Language", "Idioma"},
    {"Same as system", "Igual ao sistema"},
    {"Shortcut ", "Atalho "},
    {"OK", "OK"},
    {"Cancel", "Cancelar"},
    {"No", "Não"},
    {"Yes", "Sim"},
    {"No text found in that area", "Nenhum texto encontrado nessa área"},
    {"Text copied", "Texto copiado"},
    {"Screenshot saved and copied", "Captura salva e copiada"},
    {"STEP %d OF %d", "ETAPA %d DE %d"},
    {"Clip %d of %d", "Clipe %d de %d"},
    {"crop|Free", "Livre"},
    {"crop|Reset", "Redefinir"},
};
// clang-format on

} // namespace

std::span<const Row> pt()
{
    return rows;
}

} // namespace zevrin::Strings
