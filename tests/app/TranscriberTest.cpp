// The language rules every speech engine shares: which offered language matches a wanted one,
// which one the caption menu offers first, and the names shown for them.

#include "Platform/Speech/Transcriber.h"

#include <gtest/gtest.h>

namespace zevrin {
namespace {

TEST(Transcriber, BestMatchPrefersTheSameLocaleThenItsRegionThenTheLikelyOne)
{
    struct Case
    {
        const char* wanted;
        QStringList among;
        std::optional<QString> match;
    };
    const std::vector<Case> cases{
        // No candidate has the region GB; the likely region of English is the US.
        {"en_GB", {"de-DE", "en-AU", "en-US"}, "en-US"},
        {"de-AT", {"de-DE", "de-CH", "de-AT"}, "de-AT"},
        {"fr-CA", {"de-DE"}, std::nullopt},
        // "-" and "_" name the same locale; the candidate comes back as written.
        {"en_US", {"en-AU", "en-US"}, "en-US"},
        {"de_CH", {"de_DE", "de_CH"}, "de_CH"},
        // Without a region: the likely one, else the first of the language in text order.
        {"pt", {"pt_PT", "pt_BR"}, "pt_BR"},
        {"en_NZ", {"en_IE", "en_AU"}, "en_AU"},
        {"xx", {"en_US", "xx"}, "xx"},
        {"en_US", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transcriber::bestMatch(QString::fromUtf8(c.wanted), c.among), c.match)
            << c.wanted;
}

TEST(Transcriber, TheSavedLanguageComesFirstEvenWhenNoLongerOffered)
{
    const std::vector<Transcriber::Language> offered{{"de_DE", "German (Germany)"},
                                                     {"en_US", "English (United States)"}};
    EXPECT_EQ(Transcriber::preferred(offered, QStringLiteral("fr_FR"), "en_GB"), "fr_FR");
    EXPECT_EQ(Transcriber::preferred(offered, std::nullopt, "en_GB"), "en_US");
    EXPECT_EQ(Transcriber::preferred(offered, QString(), "de_AT"), "de_DE");
    // No match: the desktop's own locale.
    EXPECT_EQ(Transcriber::preferred(offered, std::nullopt, "fr_CA"), "fr_CA");
    EXPECT_EQ(Transcriber::preferred({}, std::nullopt, "fr_CA"), "fr_CA");
}

TEST(Transcriber, LanguagesAreNamedOnceAndSortedByName)
{
    EXPECT_EQ(Transcriber::displayName("en_US"), "English (United States)");
    EXPECT_EQ(Transcriber::displayName("de"), "German");
    EXPECT_EQ(Transcriber::displayName("qq-ZZ"), "qq-ZZ");
    const auto named = Transcriber::named({"en_US", "de_DE", "en_US"});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].id, "en_US");
    EXPECT_EQ(named[1], (Transcriber::Language{"de_DE", "German (Germany)"}));
}

} // namespace
} // namespace zevrin
