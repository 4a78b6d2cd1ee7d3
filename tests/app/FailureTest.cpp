/*
 * Checks how Failure turns a case and its detail into text. what() stays English, description()
 * follows the language chosen at the time of the call, and equality looks at both parts. The small
 * Case enum and its englishText function stand in for a real set of failures.
 */
#include "Foundation/Failure.h"
#include "Foundation/Localization/L10n.h"

#include <gtest/gtest.h>

namespace zevrin::failuretest {

enum class Case { plain, kept, own };

// Not called by name in the tests. Failure<Case> finds it through its argument's namespace, so it
// must stay beside the enum.
const char* englishText(Case c)
{
    switch (c) {
    case Case::plain:
        return "The screen to record was not found.";
    case Case::kept:
        return "The recording could not be saved under its usual name. It is kept as “%@” in the "
               "same folder.";
    // Has no sentence of its own, so the detail alone becomes the message in either language.
    case Case::own:
        break;
    }
    return "";
}

} // namespace zevrin::failuretest

using namespace zevrin;
using Case = failuretest::Case;

// A case's text, its detail put where "%@" stands, and a case without text shown in the
// system's own words; in the user's language for the user and in English for the log.
TEST(Failure, TextsComeFromTheTableWithTheDetailFilledIn)
{
    // The first row takes its German from the table and so checks agreement only; the second
    // spells it out, which also proves the detail is filled in.
    const struct
    {
        Case c;
        QString detail;
        QString english;
        QString german;
    } rows[] = {
        {Case::plain,
         {},
         "The screen to record was not found.",
         L10n::text("The screen to record was not found.", Language::de)},
        {Case::kept, "Take 2.mov",
         "The recording could not be saved under its usual name. It is kept as “Take 2.mov” in "
         "the same folder.",
         "Die Aufnahme konnte nicht unter ihrem üblichen Namen gesichert werden. Sie liegt als "
         "„Take 2.mov“ im selben Ordner."},
        {Case::own, "No space left on device", "No space left on device",
         "No space left on device"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.english.toStdString());
        const Failure<Case> failure(row.c, row.detail);
        EXPECT_EQ(failure.kind(), row.c);
        EXPECT_EQ(QString::fromUtf8(failure.what()), row.english);
        EXPECT_EQ(failure.description(), row.english);
        // The failure already exists when the language changes, so its description must be looked
        // up on each call.
        L10n::setChoice(Language::de);
        EXPECT_EQ(failure.description(), row.german);
        EXPECT_EQ(QString::fromUtf8(failure.what()), row.english);
        // The choice is global: left on German, it would break the next row's first description()
        // check.
        L10n::setChoice(std::nullopt);
    }
}

TEST(Failure, EqualWhenCaseAndDetailAre)
{
    EXPECT_EQ(Failure<Case>(Case::own, "disk"), Failure<Case>(Case::own, "disk"));
    EXPECT_FALSE(Failure<Case>(Case::own, "disk") == Failure<Case>(Case::own, "network"));
    EXPECT_FALSE(Failure<Case>(Case::plain) == Failure<Case>(Case::kept));
    // Caught as what it is, or as any exception.
    try {
        // Catching by the base class also proves that what() is overridden and keeps its text
        // while the exception is handled.
        throw Failure<Case>(Case::plain);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The screen to record was not found.");
    }
}
