#pragma once
// Every user-visible text is written in English and passed through `L10n::text`, which shows it
// in the user-interface language. The English text is the key into the language's table; a key
// may carry a context word and "|" in front ("crop|Free"), and only the part after the first "|"
// is ever shown in English.
//
// The language follows the desktop's preferred languages unless the user picked one (the
// setting "language"). It is read once, on first use, and afterwards changes only through
// `setChoice`, which announces the change with "ZevrinLanguageChanged".
//
// Numbers shown to people go through `number` (or `locale`), so they follow the app's language
// and never the process locale; numbers for files, FFmpeg and subtitles never come here.
//
// Threads: `text`, `locale`, `number` and `resolved` may be called from any thread (background work
// formats its messages too); `setChoice` belongs to the main thread.

#include "Foundation/Localization/Language.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zevrin::L10n {

inline constexpr const char* languageChangedNotification = "ZevrinLanguageChanged";

// The language texts are shown in.
Language resolved();

// The user's pick as stored: nullopt when the setting is missing or holds no language code.
std::optional<Language> choice();

// Stores the pick (nullopt removes the setting: follow the desktop again, read afresh now),
// makes it the resolved language and posts "ZevrinLanguageChanged", also when it is unchanged.
void setChoice(std::optional<Language> language);

// Puts Qt's own texts (the colour picker, the file dialogs and their replace question, the
// menu of a text field) into the resolved language, where Qt ships a translation for it (there
// is none in Hindi; those stay English). `setChoice` calls it; the application once at launch.
void translateToolkit();

// The language the desktop asks for, read now (what "Same as system" follows).
Language desktopLanguage();

// The key's text in the resolved language; the English text when the table has no text, or an
// empty one, for the whole key.
QString text(const QString& key);

// The key's text with its "%@" filled in by `value`.
QString filled(const char* key, const QString& value);

// The English text of a key: everything after the first "|", or the whole key.
QString englishText(const QString& key);

// The translation of `key` in `language` by the rules of `text`.
QString text(const QString& key, Language language);

// The locale of a language, and of the resolved one, for numbers shown to people.
QLocale locale(Language language);
QLocale locale();

// `value` for people in the resolved language, with at most `maxFractionDigits` decimals and
// the trailing zeros dropped: "1.5" in English, "1,5" in German, "2" for 2.00.
QString number(double value, int maxFractionDigits, Language language);
QString number(double value, int maxFractionDigits);

// Tests only: forget the resolved language so that the next use resolves it again, and take
// the desktop's preferred languages from `preferredLanguages` (the real list when empty).
void resetForTesting(std::function<QStringList()> preferredLanguages = {});

} // namespace zevrin::L10n
