/*
 * Compares language identifiers and turns them into names for display. An identifier is first
 * split into a canonical spelling, a language and a region; matching and naming both work on those
 * parts, not on the raw text. The preferred language comes from the matcher, and the list of
 * languages takes its names from the display function. No call changes shared state, so the order
 * of calls does not matter.
 */
#include "Platform/Speech/Transcriber.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace zevrin {

namespace {

// The parts of an identifier that matching looks at.
struct LocaleParts
{
    QString canonical; // "-" read as "_"
    QString language;  // the ISO code, or the whole identifier in lower case
    QString region;    // empty when the identifier names none
};

// "en-Latn-US" gives canonical "en_Latn_US", language "en" and region "US": the four-letter script
// is passed over.
LocaleParts partsOf(const QString& id)
{
    LocaleParts p;
    p.canonical = QString(id).replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList pieces = p.canonical.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    const QLocale::Language language =
        pieces.isEmpty() ? QLocale::AnyLanguage : QLocale::codeToLanguage(pieces.front());
    // An identifier Qt does not know keeps its whole text as language, so it can only match one
    // that differs at most in case.
    p.language = language == QLocale::AnyLanguage || language == QLocale::C
                     ? id.toLower()
                     : QLocale::languageToCode(language);
    // The region is the first later piece of two letters or three digits (a script has four).
    static const QRegularExpression region(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
    for (qsizetype i = 1; i < pieces.size(); ++i)
        if (region.match(pieces[i]).hasMatch()) {
            p.region = pieces[i].toUpper();
            break;
        }
    return p;
}

// The region a language is most often spoken in, by Qt's likely-subtags data.
QString likelyRegion(const QString& language)
{
    const QLocale::Language code = QLocale::codeToLanguage(language);
    if (code == QLocale::AnyLanguage || code == QLocale::C)
        return {};
    // Qt falls back to another locale when it has no data for a language; the comparison keeps
    // that locale's region from being taken for this one's.
    const QLocale likely(code);
    return likely.language() == code ? QLocale::territoryToCode(likely.territory()) : QString();
}

} // namespace

std::optional<QString> Transcriber::bestMatch(const QString& wanted, const QStringList& among)
{
    const LocaleParts w = partsOf(wanted);
    // The candidate is returned in its own spelling, so "en-US" can yield "en_US".
    for (const QString& candidate : among)
        if (partsOf(candidate).canonical == w.canonical)
            return candidate;
    QStringList kept;
    for (const QString& candidate : among)
        if (partsOf(candidate).language == w.language)
            kept << candidate;
    // Sorting makes the answer independent of the order of `among`.
    std::sort(kept.begin(), kept.end());
    const auto withRegion = [&kept](const QString& region) -> std::optional<QString> {
        for (const QString& candidate : kept)
            if (partsOf(candidate).region == region)
                return candidate;
        return std::nullopt;
    };
    if (!w.region.isEmpty())
        if (auto found = withRegion(w.region))
            return found;
    // Wanted "en_AU" among "en_GB" and "en_US" finds no AU, then takes "en_US" by the likely
    // region. When no likely region is known, the empty string picks a candidate that names no
    // region.
    if (auto found = withRegion(likelyRegion(w.language)))
        return found;
    return kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.front());
}

QString Transcriber::preferred(const std::vector<Language>& languages,
                               const std::optional<QString>& saved, const QString& system)
{
    // An empty saved choice counts as none.
    if (saved && !saved->isEmpty())
        return *saved;
    QStringList ids;
    for (const Language& l : languages)
        ids << l.id;
    return bestMatch(system, ids).value_or(system);
}

QString Transcriber::displayName(const QString& id)
{
    const LocaleParts p = partsOf(id);
    const QLocale::Language language = QLocale::codeToLanguage(p.language);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return id;
    QString name = QLocale::languageToString(language);
    if (!p.region.isEmpty()) {
        const QLocale::Territory territory = QLocale::codeToTerritory(p.region);
        if (territory != QLocale::AnyTerritory)
            name +=
                QStringLiteral(" (") + QLocale::territoryToString(territory) + QStringLiteral(")");
    }
    return name;
}

std::vector<Transcriber::Language> Transcriber::named(const QStringList& ids)
{
    std::vector<Language> out;
    for (const QString& id : ids)
        if (std::none_of(out.begin(), out.end(), [&id](const Language& l) { return l.id == id; }))
            out.push_back({id, displayName(id)});
    // Stable, so languages with equal names keep the order of `ids`.
    std::stable_sort(out.begin(), out.end(), [](const Language& a, const Language& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return out;
}

} // namespace zevrin
