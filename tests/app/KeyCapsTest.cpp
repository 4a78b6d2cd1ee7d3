/*
 * Checks how a row of key caps is measured, named and drawn. Mac modifier symbols passed to the
 * constructor come back from keys() as Linux names in the current language, while linuxKeyName can
 * also be given a language directly. Tests that depend on the language install a fake desktop list
 * and reset it at the end, because that state is shared by the whole process.
 */
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/HoverTip.h"

#include "ControlTestSupport.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace zevrin;
using namespace zevrin::testing;

TEST(KeyCaps, CapWidthsAndSize)
{
    const QFontMetricsF metrics(systemFont(11.5, QFont::Medium));
    KeyCaps one({"K"});
    // A cap is the text width rounded up plus 14, but at least 22. The narrow case holds only
    // while the letter is no wider than 8, since 8 + 14 = 22.
    ASSERT_LE(metrics.horizontalAdvance("K"), 8.0);
    EXPECT_EQ(one.capWidths(), std::vector<double>{22});

    KeyCaps wide({"Delete"});
    EXPECT_EQ(wide.capWidths(),
              std::vector<double>{std::ceil(metrics.horizontalAdvance("Delete")) + 14});

    KeyCaps three({"1", "2", "3"});
    // Three caps of 22 and two gaps of 4 make 74. With no keys the width is 0, but the height
    // stays 22.
    EXPECT_EQ(three.sizeHint(), QSize(74, 22));
    EXPECT_EQ(three.size(), QSize(74, 22));

    KeyCaps none({});
    EXPECT_EQ(none.sizeHint(), QSize(0, 22));
}

TEST(KeyCaps, ShowsLinuxKeyNames)
{
    const struct
    {
        const char* given;
        const char* shown;
        // Keys in a chord, or letters in a plain word: "Delete" gives 6. In "Ctrl++" the last plus
        // is itself a key, so it gives 2. Control and Command both become Ctrl and merge, so "⌃⌘Q"
        // is 2 as well.
        int length;
    } cases[] = {
        {"K", "K", 1},
        {"⌘Z", "Ctrl+Z", 2},
        {"⌃⌥L", "Ctrl+Alt+L", 3},
        {"⇧⌘Z", "Ctrl+Shift+Z", 3},
        {"⌃⌘Q", "Ctrl+Q", 2},
        {"⌃⌥", "Ctrl+Alt", 2},
        {"Ctrl+Alt+Z", "Ctrl+Alt+Z", 3},
        {"Ctrl++", "Ctrl++", 2},
        {"Delete", "Delete", 6},
        {"Esc", "Esc", 3},
        {"[", "[", 1},
        {"Control", "Control", 7},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCaps::linuxKeyName(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown))
            << c.given;
        EXPECT_EQ(KeyCaps::chordLength(QString::fromUtf8(c.given)), c.length) << c.given;
    }
    KeyCaps caps({"⌘Z", "⌃⌥Z"});
    EXPECT_EQ(caps.keys(), (QStringList{"Ctrl+Z", "Ctrl+Alt+Z"}));
}

TEST(KeyCaps, NamesTheModifiersAsTheLanguageDoes)
{
    L10n::resetForTesting([] { return QStringList{"de"}; });
    KeyCaps record({"⌃", "⌥", "R"});
    EXPECT_EQ(record.keys(), (QStringList{"Strg", "Alt", "R"}));
    KeyCaps written({"⇧⌘Z", "Ctrl+Alt+Z", "Shift", "Ctrl++", "Delete"});
    EXPECT_EQ(written.keys(),
              (QStringList{"Strg+Umschalt+Z", "Strg+Alt+Z", "Umschalt", "Strg++", "Delete"}));
    // The German tooltip's shortcut is read back as a chord of three keys and shown as caps.
    EXPECT_EQ(KeyCaps::chordLength("Strg+Umschalt+Z"), 3);
    // Must run before the reset below, while German is still the current language.
    const QString redo = L10n::text("Redo (Ctrl+Shift+Z)");
    EXPECT_EQ(redo, QString::fromUtf8("Wiederholen (Strg+Umschalt+Z)"));
    EXPECT_EQ(HoverTipText::parse(redo).keys, QStringList{"Strg+Umschalt+Z"});
    L10n::resetForTesting();

    EXPECT_EQ(KeyCaps::linuxKeyName("⇧⌘Z", Language::fr), "Ctrl+Maj+Z");
    EXPECT_EQ(KeyCaps::linuxKeyName("⇧⌘Z", Language::en), "Ctrl+Shift+Z");
}

TEST(KeyCaps, AccessibleNameIsTheTranslatedShortcutWord)
{
    L10n::resetForTesting([] { return QStringList{"en"}; });
    KeyCaps caps({"K", "⌘Z"});
    EXPECT_EQ(caps.accessibleName(), "Shortcut K Ctrl+Z");
    L10n::resetForTesting([] { return QStringList{"de"}; });
    KeyCaps german({"K"});
    EXPECT_EQ(german.accessibleName(), QString::fromUtf8("Tastenkürzel K"));
    L10n::resetForTesting();
}

TEST(KeyCaps, DrawsFaceAndDepthBand)
{
    for (Look look : {Look::light, Look::dark}) {
        KeyCaps caps({"K", "L"});
        const QImage image = render(caps, look);
        // The face, and the thicker band of `edge` below it.
        EXPECT_TRUE(near(pixel(image, 4, 10), resolved(Brand::paper, look)));
        // 20.5 lies in the lowest part of the 22-point cap, below the face.
        EXPECT_TRUE(near(pixel(image, 11, 20.5), resolved(Brand::edge, look)));
        // The 4-point gap between the caps stays empty.
        EXPECT_EQ(pixel(image, 23.5, 10).alpha(), 0);
        EXPECT_TRUE(near(pixel(image, 30, 10), resolved(Brand::paper, look)));
    }
}
