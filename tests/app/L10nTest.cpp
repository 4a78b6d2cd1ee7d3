/*
 * Covers the whole path of a displayed text: choosing a language from the stored setting or else
 * the desktop's list, looking the key up in that language's table, and telling observers when the
 * choice changes. The resolved language is kept after its first use, so tests that write the
 * setting directly must reset the state before the new value counts. The setting and the language
 * state are shared by the process, which is why the tests that touch them hold a guard that clears
 * both.
 */
#include "Foundation/Localization/L10n.h"
#include "Foundation/Localization/Strings.h"
#include "Foundation/SettingKeys.h"

#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"

#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace zevrin;

namespace {

// Fakes the desktop's preferred languages; the language state is reset when the test ends.
void preferred(QStringList languages)
{
    // The list is captured by value, because the provider is called after this function has
    // returned.
    L10n::resetForTesting([languages] { return languages; });
}

// Scope guard for tests that change the language. It is declared first in a test, so it is
// destroyed last, after any observer context. The stored choice is removed before the reset, so
// that a later first use finds no leftover setting.
struct LanguageReset
{
    LanguageReset() { preferred({"en-US"}); }
    ~LanguageReset()
    {
        UserDefaults::standard().remove(SettingKeys::language);
        L10n::resetForTesting();
    }
};

const std::vector<std::pair<Language, std::span<const Strings::Row>>> tables = {
    {Language::de, Strings::de()}, {Language::es, Strings::es()}, {Language::fr, Strings::fr()},
    {Language::hi, Strings::hi()}, {Language::it, Strings::it()}, {Language::pt, Strings::pt()},
};

// A string_view need not end in a null byte, so the length is passed along.
QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

TEST(L10n, SystemLanguageFromPreferredLanguages)
{
    // The list is walked in order and the first entry whose first two letters name a supported
    // language wins, whatever their case. "ja-JP" is skipped and "pt-BR" gives Portuguese; "e" is
    // too short to match, so "es-419" decides. With no match, or an empty list, the result is
    // English.
    const struct
    {
        QStringList preferred;
        Language expected;
    } cases[] = {
        {{"ja-JP", "pt-BR"}, Language::pt},
        {{"zh-Hans"}, Language::en},
        {{"de-CH"}, Language::de},
        {{"FR-ca"}, Language::fr},
        {{"hi"}, Language::hi},
        {{"it_IT", "de"}, Language::it},
        {{"e", "es-419"}, Language::es},
        {{"C"}, Language::en},
        {{}, Language::en},
        {{"eng", "pt"}, Language::en}, // "en" prefix matches English first
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemLanguage(c.preferred), c.expected) << c.preferred.join(',').toStdString();
}

TEST(L10n, CodesAndOwnNames)
{
    for (Language language : allLanguages)
        EXPECT_EQ(languageFromRawValue(rawValue(language)), language);
    // Stored codes must match exactly, unlike the desktop's language tags, where "FR-ca" is
    // accepted.
    EXPECT_EQ(languageFromRawValue("DE"), std::nullopt);
    EXPECT_EQ(languageFromRawValue("xx"), std::nullopt);
    EXPECT_EQ(ownName(Language::hi), QString::fromUtf8("हिन्दी"));
    EXPECT_EQ(ownName(Language::pt), QString::fromUtf8("Português"));
}

TEST(L10n, TextRules)
{
    // A key may start with a context and a bar, which tell apart equal English words. If no row is
    // found, the text after the first bar is returned, so "ctx|Not in any table|really" keeps its
    // second bar. A key without a bar comes back unchanged.
    const struct
    {
        const char* key;
        Language language;
        const char* expected;
    } cases[] = {
        {"crop|Free", Language::en, "Free"},
        {"crop|Free", Language::de, "Frei"},
        {"crop|Reset", Language::hi, "रीसेट"},
        {"Cancel", Language::fr, "Annuler"},
        {"Cancel", Language::en, "Cancel"},
        {"Not in any table", Language::it, "Not in any table"},
        {"ctx|Not in any table|really", Language::es, "Not in any table|really"},
        {"Same as system", Language::fr, "Langue du système"},
        {"STEP %d OF %d", Language::pt, "ETAPA %d DE %d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L10n::text(QString::fromUtf8(c.key), c.language), QString::fromUtf8(c.expected))
            << c.key;
}

TEST(L10n, TablesFollowTheirRules)
{
    QSet<QString> keys;
    for (std::string_view key : Strings::keys()) {
        // The set is filled while it is checked, so a key listed twice fails at its second
        // appearance.
        EXPECT_FALSE(keys.contains(q(key))) << key;
        keys.insert(q(key));
    }
    // The trailing space belongs to the key, so trimming it in the table would break the lookup.
    EXPECT_TRUE(keys.contains("Shortcut "));
    EXPECT_TRUE(keys.contains("Board: "));
    EXPECT_TRUE(keys.contains("crop|Free"));
    // Linux wording: no macOS facts in the keys. Only the permission texts, which this build
    // never shows, still name macOS and its System Settings.
    const QString macOnly[] = {"this Mac", "Finder",   "menu bar", "Login Items",   "Dock",
                               "Option",   "Movies ›", "Apple",    "Mail, Messages"};
    for (const QString& key : keys) {
        EXPECT_FALSE(key.contains(QRegularExpression(QStringLiteral("[⌘⌃⌥⇧]"))))
            << key.toStdString();
        for (const QString& word : macOnly)
            EXPECT_FALSE(key.contains(word)) << key.toStdString();
        if (key.contains("macOS") || key.contains("System Settings")) {
            EXPECT_TRUE(key.contains("Privacy & Security") || key.contains("turn on Zevrin"))
                << key.toStdString();
        }
    }

    // Each table's rows are what `table` looks up (the rows themselves: Translations tests).
    for (const auto& [language, rows] : tables)
        for (const auto& row : rows)
            EXPECT_EQ(table(language).value(q(row.key)), q(row.text))
                << rawValue(language).toStdString() << ": " << row.key;
    // English needs no rows, because the keys themselves are the English texts.
    EXPECT_TRUE(table(Language::en).isEmpty());
}

TEST(L10n, ResolvesTheStoredChoiceElseTheDesktop)
{
    LanguageReset reset;
    // A value that is no exact code, including the empty string, counts as no choice: resolved()
    // falls back to the desktop's French and choice() returns nothing.
    const struct
    {
        std::optional<QString> stored;
        Language expected;
    } cases[] = {
        {std::nullopt, Language::fr}, {"de", Language::de}, {"xx", Language::fr},
        {"DE", Language::fr},         {"", Language::fr},
    };
    for (const auto& c : cases) {
        if (c.stored)
            UserDefaults::standard().set(SettingKeys::language,
                                         std::string(c.stored->toStdString()));
        else
            UserDefaults::standard().remove(SettingKeys::language);
        // Resetting in each round is what makes the newly stored value count; otherwise the first
        // round's resolved language would be kept.
        preferred({"fr-FR", "de"});
        EXPECT_EQ(L10n::resolved(), c.expected) << c.stored.value_or("none").toStdString();
        EXPECT_EQ(L10n::choice(),
                  c.expected == Language::de ? std::optional(Language::de) : std::nullopt);
    }
}

TEST(L10n, ResolvedStaysUntilAChoiceIsMade)
{
    LanguageReset reset;
    preferred({"it"});
    EXPECT_EQ(L10n::resolved(), Language::it);
    EXPECT_EQ(L10n::text("Cancel"), "Annulla");
    // Writing the setting behind L10n's back has no effect here, because Italian has already been
    // resolved. setChoice is the call that stores and resolves together.
    UserDefaults::standard().set(SettingKeys::language, std::string("de"));
    EXPECT_EQ(L10n::resolved(), Language::it) << "read once, on first use";
}

TEST(L10n, SettingTheChoiceStoresResolvesAndPosts)
{
    LanguageReset reset;
    int posts = 0;
    // Declared after the counter and so destroyed before it, as the callback writes to that
    // counter by reference.
    QObject context;
    NotificationCenter::defaultCenter().observe(L10n::languageChangedNotification, &context,
                                                [&](const Notification& note) {
                                                    EXPECT_EQ(note.object, nullptr);
                                                    ++posts;
                                                });
    preferred({"es-MX"});

    L10n::setChoice(Language::hi);
    EXPECT_EQ(UserDefaults::standard().find(SettingKeys::language), "hi");
    EXPECT_EQ(L10n::resolved(), Language::hi);
    EXPECT_EQ(L10n::text("Yes"), QString::fromUtf8("हाँ"));
    // The count is checked without running an event loop, so observers must have been called by
    // the time setChoice returns.
    EXPECT_EQ(posts, 1);

    L10n::setChoice(Language::hi);
    EXPECT_EQ(posts, 2) << "choosing the language already shown still posts";

    preferred({"pt-PT"}); // the desktop changed meanwhile: "Same as system" reads it again
    L10n::setChoice(std::nullopt);
    EXPECT_EQ(UserDefaults::standard().find(SettingKeys::language), std::nullopt);
    EXPECT_EQ(L10n::resolved(), Language::pt);
    EXPECT_EQ(posts, 3);
}

TEST(L10n, QtsOwnTextsFollowTheLanguage)
{
    // A text field's menu is Qt's: after a switch it speaks the new language where Qt has a
    // catalogue for it, and English again for English and Hindi (Qt ships none).
    LanguageReset reset;
    // A new field and menu are made for each call, so the label is created under the language now
    // in force. The caller owns the menu that Qt returns, hence the unique_ptr. Undo is the first
    // action; an empty menu gives an empty string, which fails the assertion below.
    auto undoTitle = [] {
        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        return menu->actions().value(0) ? menu->actions()[0]->text() : QString();
    };
    L10n::setChoice(Language::en);
    const QString english = undoTitle();
    // Only the start is compared, as Qt can append the shortcut to the label.
    ASSERT_TRUE(english.startsWith("&Undo")) << english.toStdString();
    std::set<QString> seen;
    for (Language language :
         {Language::de, Language::es, Language::fr, Language::it, Language::pt}) {
        L10n::setChoice(language);
        const QString title = undoTitle();
        EXPECT_NE(title, english) << rawValue(language).toStdString();
        seen.insert(title);
    }
    // The set drops duplicates, so five entries mean that no language was left showing the words
    // of an earlier one.
    EXPECT_EQ(seen.size(), 5u) << "each language its own words";
    // Portuguese was set last, so this also shows that its catalogue no longer applies.
    L10n::setChoice(Language::hi);
    EXPECT_EQ(undoTitle(), english);
    // The Hindi step already brought English back, so German is set first to give the switch to
    // English something to undo.
    L10n::setChoice(Language::de);
    L10n::setChoice(Language::en);
    EXPECT_EQ(undoTitle(), english);
}

TEST(L10n, TextIsSafeFromManyThreads)
{
    LanguageReset reset;
    preferred({"de"});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The state was just reset, so the threads may meet in the first resolution as well as in the
    // 16,000 lookups that follow. They count mismatches in an atomic, and the one expectation runs
    // after they finish.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 2000; ++n)
                if (L10n::text("crop|Reset") != QString::fromUtf8("Zurücksetzen"))
                    ++wrong;
        });
    // A thread that is still joinable when the vector is destroyed would end the program.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
