#pragma once
// The seven user-interface languages. English is the language the texts are written in, so it
// has no table; every other language maps English keys to its own texts.

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zevrin {

enum class Language { en, de, es, fr, hi, it, pt };

// Every language in menu order.
inline constexpr std::array<Language, 7> allLanguages{Language::en, Language::de, Language::es,
                                                      Language::fr, Language::hi, Language::it,
                                                      Language::pt};

// The code stored in the "language" setting ("en", "de", …).
QString rawValue(Language language);
// The language with exactly this code (case-sensitive), if any.
std::optional<Language> languageFromRawValue(const QString& code);
// The language's name in itself ("Deutsch", "हिन्दी"); never translated.
QString ownName(Language language);

// The translation table of the language: English key to text. Empty for English. Built once on
// first use, from any thread, and kept for the whole run.
const QHash<QString, QString>& table(Language language);

// The first preferred language whose first two characters, lower-cased, are one of our codes;
// English when none is. An entry shorter than two characters is compared whole.
Language systemLanguage(const QStringList& preferredLanguages);
// The same for the languages the desktop asks for (LANGUAGE, LC_MESSAGES, LANG, …).
Language systemLanguage();

} // namespace zevrin
