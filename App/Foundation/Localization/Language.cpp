/*
 * Ties each language to its stored code and own name, and turns the row lists of `Strings` into
 * hash tables on demand. One array, indexed by the enum value, serves the code lookup in both
 * directions. Detecting the desktop's language goes through that same lookup, so adding a language
 * means extending the enum, the array and the switch in `table` together.
 */
#include "Foundation/Localization/Language.h"

#include "Foundation/Localization/Strings.h"

#include <QLocale>

namespace zevrin {

namespace {

struct Names
{
    const char* code;
    const char* ownName;
};

const Names& names(Language language)
{
    // Rows must stay in enum order: `Language::fr` has value 3 and so reads the row at index 3. A
    // value past the end makes `at` throw.
    static constexpr std::array<Names, 7> all{{
        {"en", "English"},
        {"de", "Deutsch"},
        {"es", "Español"},
        {"fr", "Français"},
        {"hi", "हिन्दी"},
        {"it", "Italiano"},
        {"pt", "Português"},
    }};
    return all.at(static_cast<std::size_t>(language));
}

// Sizes are passed along because a string_view need not end in a null. Should a key repeat, the
// later row replaces the earlier one.
QHash<QString, QString> makeTable(std::span<const Strings::Row> rows)
{
    QHash<QString, QString> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows)
        out.insert(QString::fromUtf8(row.key.data(), static_cast<qsizetype>(row.key.size())),
                   QString::fromUtf8(row.text.data(), static_cast<qsizetype>(row.text.size())));
    return out;
}

} // namespace

QString rawValue(Language language)
{
    return QString::fromLatin1(names(language).code);
}

std::optional<Language> languageFromRawValue(const QString& code)
{
    for (Language language : allLanguages)
        if (code == QLatin1String(names(language).code))
            return language;
    return std::nullopt;
}

QString ownName(Language language)
{
    return QString::fromUtf8(names(language).ownName);
}

const QHash<QString, QString>& table(Language language)
{
    // Function-local statics: built once even when first reached from two threads at a time.
    switch (language) {
    case Language::en: {
        static const QHash<QString, QString> empty;
        return empty;
    }
    case Language::de: {
        static const auto t = makeTable(Strings::de());
        return t;
    }
    case Language::es: {
        static const auto t = makeTable(Strings::es());
        return t;
    }
    case Language::fr: {
        static const auto t = makeTable(Strings::fr());
        return t;
    }
    case Language::hi: {
        static const auto t = makeTable(Strings::hi());
        return t;
    }
    case Language::it: {
        static const auto t = makeTable(Strings::it());
        return t;
    }
    case Language::pt: {
        static const auto t = makeTable(Strings::pt());
        return t;
    }
    }
    // Reached only by a value that is no enumerator; it then behaves like English, with no
    // translations.
    static const QHash<QString, QString> none;
    return none;
}

Language systemLanguage(const QStringList& preferredLanguages)
{
    for (const QString& entry : preferredLanguages) {
        // For {"nl-NL", "pt-BR"}, "nl" matches no code and the loop goes on; "pt" then returns
        // Portuguese.
        if (auto language = languageFromRawValue(entry.left(2).toLower()))
            return *language;
    }
    return Language::en;
}

Language systemLanguage()
{
    return systemLanguage(QLocale::system().uiLanguages());
}

} // namespace zevrin
