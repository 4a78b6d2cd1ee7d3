/*
 * Checks how a window's application and title become a key that tells one page of that window from
 * another. hasPages decides from the class hint whether the application shows pages at all, and
 * withoutTitleNoise strips counters and change marks from the title's start. pageKey combines the
 * two, so a title whose counter ticks up keeps its key.
 */
#include "Core/Sticky/WindowPages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zevrin;

namespace {

// The identity is written as instance name, then class name.
struct IdentityCase
{
    ApplicationIdentity application;
    bool paged;
};

// Differences in upper and lower case do not matter, and the class name is enough when the
// instance is empty. A family prefix such as "jetbrains-" needs something after it, and other
// names must match whole, so "codex" does not pass for "code".
const IdentityCase identityCases[] = {
    {{"Navigator", "firefox"}, true},
    {{"Navigator", "firefox-esr"}, true},
    {{"firefox", "firefox"}, true},
    {{"chromium", "Chromium"}, true},
    {{"google-chrome", "Google-chrome"}, true},
    {{"brave-browser", "Brave-browser"}, true},
    {{"code", "Code"}, true},
    {{"jetbrains-idea", "jetbrains-idea"}, true},
    {{"", "jetbrains-pycharm-ce"}, true},
    {{"evince", "Evince"}, true},
    {{"okular", "okular"}, true},
    {{"eog", "Eog"}, true},
    {{"org.gnome.Nautilus", "org.gnome.Nautilus"}, true},
    {{"dolphin", "dolphin"}, true},
    {{"thunar", "Thunar"}, true},
    {{"nemo", "Nemo"}, true},
    {{"gedit", "Gedit"}, true},
    {{"gnome-text-editor", "gnome-text-editor"}, true},
    {{"kate", "kate"}, true},
    {{"mousepad", "Mousepad"}, true},
    // Programs without pages, and near misses that must not count.
    {{"xterm", "XTerm"}, false},
    {{"gimp", "Gimp"}, false},
    {{"jetbrains-", "jetbrains-"}, false},
    {{"codex", "Codex"}, false},
    {{"firefox ", "Firefox "}, false},
    {{"", ""}, false},
};

TEST(WindowPages, ApplicationsWithPagesAreKnownByTheirClassHint)
{
    for (const IdentityCase& c : identityCases)
        EXPECT_EQ(WindowPages::hasPages(c.application), c.paged)
            << c.application.instance << " / " << c.application.className;
}

struct NoiseCase
{
    const char* title;
    const char* key;
};

const NoiseCase noiseCases[] = {
    {"Inbox - Mail", "Inbox - Mail"},
    {"(3) Inbox - Mail", "Inbox - Mail"},
    {"(12+) Inbox - Mail", "Inbox - Mail"},
    {"(3)Inbox", "Inbox"},
    {"\u25CF main.cpp - Code", "main.cpp - Code"},
    {"\u2022 notes.txt", "notes.txt"},
    {"*notes.txt - Mousepad", "notes.txt - Mousepad"},
    {"(2) \u25CF (7+) * report.pdf", "report.pdf"},
    // Unicode digits and white space count as the expression's \d and \s.
    {"(\uFF13) report", "report"},
    {"(\u0663\u0664) report", "report"},
    {"(3)\u00A0report", "report"},
    {"(3)\u3000report", "report"},
    {"(3)\nreport", "report"},
    // Only noise: the empty key.
    {"(3) ", ""},
    {"\u25CF", ""},
    // Not noise: the title stays (trimmed).
    {"()", "()"},
    {"(+) x", "(+) x"},
    {"(3", "(3"},
    {"(3a) x", "(3a) x"},
    {"x (3) y", "x (3) y"},
    {"Report \u25CF", "Report \u25CF"},
    {"- report", "- report"},
    // Trimming takes spaces and tabs but keeps line breaks.
    {" \t report \t ", "report"},
    {"\u2003report\u2003", "report"},
    {"report\n", "report\n"},
    // Broken UTF-8 is kept as it stands.
    {"(3) \xFF\xFE title", "\xFF\xFE title"},
    {"(3\xC3)", "(3\xC3)"},
};

TEST(WindowPages, TitleNoiseAtTheStartIsRemoved)
{
    for (const NoiseCase& c : noiseCases)
        EXPECT_EQ(WindowPages::withoutTitleNoise(c.title), std::string(c.key)) << c.title;
}

TEST(WindowPages, PageKeyNeedsAnApplicationWithPagesAndATitle)
{
    const ApplicationIdentity browser{"Navigator", "firefox"};
    const ApplicationIdentity terminal{"xterm", "XTerm"};

    // The counter is noise, so the page keeps its key when unread mail arrives, while a different
    // title gives a different key.
    EXPECT_EQ(WindowPages::pageKey(browser, std::string("(3) Mail")), "Mail");
    EXPECT_EQ(WindowPages::pageKey(browser, std::string("(3) Mail")),
              WindowPages::pageKey(browser, std::string("Mail")));
    EXPECT_NE(WindowPages::pageKey(browser, std::string("Mail")),
              WindowPages::pageKey(browser, std::string("News")));
    // A title of nothing but noise still gives a key, the empty one, which is not the same as
    // having no key.
    EXPECT_EQ(WindowPages::pageKey(browser, std::string("(3)")), std::optional<std::string>(""));

    // An empty title is treated like a missing one, and an application without pages gets no key
    // however good its title.
    EXPECT_EQ(WindowPages::pageKey(browser, std::string()), std::nullopt);
    EXPECT_EQ(WindowPages::pageKey(browser, std::nullopt), std::nullopt);
    EXPECT_EQ(WindowPages::pageKey(terminal, std::string("(3) Mail")), std::nullopt);
}

} // namespace
