/*
 * Checks the rows that the Settings window builds for its seven sections: which rows appear, what
 * texts they carry, and what their controls do to stored settings, the overlay, the toolbar and
 * the presenter effects. A row holds its control as a variant of callbacks, so a test fetches a
 * section with `rows`, takes out the expected kind with std::get and calls `get` or `set`
 * directly, without clicking a card. `makeSettings` has to run before `rows`, which reads the
 * sections of the current window. The result is then compared in the store or in the object that
 * the row drives.
 */
#include "Foundation/Localization/Strings.h"
#include "Foundation/Preferences.h"
#include "Overlay/OverlayServices.h"
#include "Platform/X11/RecordedWindows.h"
#include "Recorder/PresenterEffects.h"
#include "SettingsFixture.h"
#include "Toolbar/ToolbarPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace zevrin;

namespace {

class SettingsSections : public test::SettingsFixture
{
};

// Stands in for the sticky ink engine: it says it is enabled and counts calls of `apply`, which
// shows whether a switch reached the engine.
class CountingSticky : public StickyInkServices
{
public:
    void apply() override { ++applies; }
    bool enabled() const override { return true; }
    void placed(const std::vector<DrawingItem>&) override {}
    void unpark(const std::vector<DrawingItem>&) override {}
    Point parkOffset(const DrawingItem&) const override { return {}; }
    // Read through a raw pointer once the overlay owns the object, so it may be read only while
    // the overlay keeps this engine.
    int applies = 0;
};

// std::get throws when the row's control is not a switch, so a row of another kind fails the test
// instead of reading as off.
bool toggleState(const SettingsRow& row)
{
    return std::get<SettingsRow::Toggle>(row.control).get();
}

} // namespace

// The cases separate a key that is absent, true and false. Being present is enough to mark the
// update and stats rows as managed, even when the value is false, while the phone and feedback
// rows go only when their key is true.
TEST_F(SettingsSections, ManagedKeysLeaveRowsOutOrMarkThemManaged)
{
    const QString managedText = "Managed by your organization.";
    struct Case
    {
        const char* keys;
        std::size_t presenting;
        std::size_t help;
        bool updatesManaged;
        bool statsManaged;
        bool statsShownOn; // with "usageStats" stored true
    };
    const Case cases[] = {
        {"{}", 6, 5, false, false, true},
        {R"({"DisablePhonePen": true, "DisableFeedback": true, "DisableAutoUpdate": true,
             "DisableUsageStats": true})",
         5, 4, true, true, false},
        {R"({"DisablePhonePen": false, "DisableFeedback": false, "DisableAutoUpdate": false,
             "DisableUsageStats": false})",
         6, 5, true, true, true},
    };
    // `makeSettings` builds a controller only if there is none, so making it here lets every case
    // share it; each pass replaces just the window and its managed keys.
    makeController();
    settings().setBool("usageStats", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        makeSettings(c.keys);
        const std::vector<SettingsRow> presenting = rows("Presenting");
        EXPECT_EQ(presenting.size(), c.presenting);
        // The phone row comes last in its section, so its title is checked only where the count
        // says it is there.
        if (c.presenting == 6) {
            EXPECT_EQ(presenting.back().title, "Use your phone as a pen");
        }
        const std::vector<SettingsRow> help = rows("Help");
        EXPECT_EQ(help.size(), c.help);
        // Compares two booleans, so the case with 4 rows also requires that the last row is not
        // the feedback one.
        EXPECT_EQ(help.back().title == "Send feedback", c.help == 5);

        const std::vector<SettingsRow> app = rows("App & updates");
        EXPECT_EQ(row(app, "Automatic updates").desc == managedText, c.updatesManaged);
        // `row` returns a reference into the vector it is given, so `app` must be a named variable
        // that outlives `stats`.
        const SettingsRow& stats = row(app, "Send anonymous usage stats");
        EXPECT_EQ(stats.desc == managedText, c.statsManaged);
        // A forced value wins over the stored one in what the switch shows: with the key true, the
        // stored true reads as off.
        EXPECT_EQ(toggleState(stats), c.statsShownOn);
        // The switch still stores what the user chose.
        std::get<SettingsRow::Toggle>(stats.control).set(true);
        EXPECT_EQ(settings().boolean("usageStats"), true);
    }
}

TEST_F(SettingsSections, SevenSectionsWhoseTextsAllHaveTranslations)
{
    // The fixture sets the language to English, so the texts of the rows can be looked up among
    // the translation keys as they stand.
    makeSettings();
    const auto keys = Strings::keys();
    const std::set<std::string_view> known(keys.begin(), keys.end());
    auto check = [&known](const QString& text) {
        EXPECT_TRUE(known.count(text.toStdString())) << text.toStdString();
    };
    std::vector<std::size_t> counts;
    for (const SettingsSection& section : settingsWindow->sections()) {
        check(section.name);
        check(section.subtitle);
        const std::vector<SettingsRow> sectionRows = section.rows();
        counts.push_back(sectionRows.size());
        for (const SettingsRow& r : sectionRows) {
            check(r.title);
            if (!r.desc.contains(QLatin1String("version ")))
                check(r.desc);
            // Titles ending in the ▾ mark are not looked up: the language button shows a
            // language's own name there, which is not a text to translate.
            if (auto* b = std::get_if<SettingsRow::Button>(&r.control);
                b && !b->title.endsWith(QStringLiteral("▾")))
                check(b->title);
            if (auto* chips = std::get_if<SettingsRow::Chips>(&r.control))
                for (const QString& label : chips->labels)
                    check(label);
        }
    }
    // The counts follow the order of the sections and hold with no managed keys. Forcing the phone
    // and feedback rows out would turn the third number from 6 to 5 and the last from 5 to 4.
    EXPECT_EQ(counts, (std::vector<std::size_t>{10, 5, 6, 5, 1, 6, 5}));
    const std::vector<SettingsRow> quick = rows("Quick actions");
    EXPECT_EQ(quick.front().keys, QStringList{"Ctrl+Alt+D"});
}

TEST_F(SettingsSections, OnlyTheButtonsThatStartSomethingElseCloseTheWindowFirst)
{
    makeSettings();
    // A button that leaves the window open must have its title here or end in the ▾ mark; a new
    // one fails the test until it is listed or closes first.
    const std::set<QString> staysOpen = {"Clear", "Open folder", "Check now", "Show", "Open"};
    int primaries = 0;
    for (const SettingsSection& section : settingsWindow->sections())
        for (const SettingsRow& r : section.rows())
            if (auto* b = std::get_if<SettingsRow::Button>(&r.control)) {
                const bool language = b->title.endsWith(QStringLiteral("▾"));
                // The comparison works both ways: a listed button that closes the window fails
                // just as an unlisted one that leaves it open.
                EXPECT_EQ(b->closeFirst, !language && !staysOpen.count(b->title))
                    << b->title.toStdString();
                primaries += b->primary ? 1 : 0;
            }
    EXPECT_EQ(primaries, 2); // "Draw" and the recording section's "Record"
}

TEST_F(SettingsSections, ChipsReadAndWriteTheirSettings)
{
    makeSettings();
    // A stored 0 selects the first chip.
    settings().setInteger("webcamShape", 0);
    settings().setInteger("theme", 0);
    const std::vector<SettingsRow> recording = rows("Recording");
    const auto& shape = std::get<SettingsRow::Chips>(row(recording, "Webcam frame").control);
    EXPECT_EQ(shape.get(), 0);
    EXPECT_EQ(shape.labels, (QStringList{"Circle", "Square", "Wide", "Tall"}));
    // The temporary vector lives until the end of this full expression, long enough for the
    // reference into it to be used by `get`.
    EXPECT_EQ(std::get<SettingsRow::Chips>(row(rows("App & updates"), "Appearance").control).get(),
              0);

    // Choosing "Region" changes the kind only.
    RecorderChoice choice;
    // The other fields get known values so that comparing the whole choice below reveals any of
    // them that picking a kind overwrites.
    choice.microphone = false;
    choice.webcam = true;
    choice.keys = false;
    choice.prompter = true;
    Preferences::setRecorderChoice(choice, settings());
    const auto& kind = std::get<SettingsRow::Chips>(row(recording, "What to record").control);
    kind.set(2);
    RecorderChoice expected = choice;
    expected.kind = RecorderChoice::Kind::region;
    EXPECT_EQ(Preferences::recorderChoice(settings()), expected);
    // The row was built before the change, so this also shows that `get` reads the current setting
    // rather than a value kept from building.
    EXPECT_EQ(kind.get(), 2);
    // An index that matches no kind falls back to the whole screen instead of storing a bad value:
    // 7 gives `screen`.
    kind.set(7);
    EXPECT_EQ(Preferences::recorderChoice(settings()).kind, RecorderChoice::Kind::screen);

    const std::vector<SettingsRow> boardRows = rows("Board");
    const auto& board = std::get<SettingsRow::Chips>(boardRows.front().control);
    board.set(3);
    // The chip's index is the overlay's pattern number unchanged, and reading it back gives the
    // same 3.
    EXPECT_EQ(overlay->boardPattern(), 3);
    EXPECT_EQ(board.get(), 3);
}

TEST_F(SettingsSections, SwitchesReachTheirOwners)
{
    makeSettings();
    settingsWindow->show(2);

    // Sticky ink: nothing is stored while the overlay has no engine.
    const std::vector<SettingsRow> drawing = rows("Drawing");
    const auto& sticky = std::get<SettingsRow::Toggle>(drawing.front().control);
    EXPECT_TRUE(sticky.get());
    sticky.set(false);
    // Looks for the key itself, because a stored false must be told apart from nothing stored.
    EXPECT_FALSE(settings().object("stickyInk"));
    auto engine = std::make_unique<CountingSticky>();
    // Taken before the move, since the unique_ptr is empty once the overlay owns the engine.
    CountingSticky* counting = engine.get();
    overlay->setSticky(std::move(engine));
    sticky.set(false);
    EXPECT_EQ(settings().boolean("stickyInk"), false);
    // Only the change made with an engine in place counts; the earlier one must not be replayed
    // when the engine arrives.
    EXPECT_EQ(counting->applies, 1);

    // Presenter effects are off until switched on, and stored for the effects to read.
    const std::vector<SettingsRow> presenting = rows("Presenting");
    const auto& halo =
        std::get<SettingsRow::Toggle>(row(presenting, "Highlight the mouse pointer").control);
    EXPECT_FALSE(halo.get());
    halo.set(true);
    EXPECT_EQ(settings().boolean("cursorHalo"), true);

    // Hiding the toolbar in recordings reaches the toolbar, its drawer and this window.
    const auto& hide = std::get<SettingsRow::Toggle>(presenting.front().control);
    EXPECT_TRUE(hide.get());
    hide.set(false);
    // `readOnly` is the state in which recordings may show a window, `none` the one that keeps it
    // out. Switching both ways checks that windows that already exist are updated.
    EXPECT_EQ(RecordedWindows::sharingType(controller->panel()), SharingType::readOnly);
    EXPECT_EQ(RecordedWindows::sharingType(settingsWindow->window()), SharingType::readOnly);
    hide.set(true);
    EXPECT_EQ(RecordedWindows::sharingType(controller->panel()), SharingType::none);
    EXPECT_EQ(RecordedWindows::sharingType(settingsWindow->window()), SharingType::none);

    // The toolbar's own switches.
    const std::vector<SettingsRow> quick = rows("Quick actions");
    const auto& horizontal =
        std::get<SettingsRow::Toggle>(row(quick, "Horizontal toolbar").control);
    horizontal.set(true);
    EXPECT_TRUE(controller->view().horizontal());
    EXPECT_TRUE(horizontal.get());
    const auto& shown = std::get<SettingsRow::Toggle>(row(quick, "Show the toolbar").control);
    shown.set(false);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(shown.get());
}

namespace {

// Input the presenter effects watch; nothing is sent, only whether they watch counts.
class SilentEffectsInput final : public GlobalInput
{
public:
    std::shared_ptr<void> watch(Handler) override { return watchEndingWith({}); }
};

} // namespace

// The presenter rows switch their effects at once: the window tells its owner, which has the one
// effects object of the run follow the settings, as the application wires them.
TEST_F(SettingsSections, PresenterRowsSwitchTheirEffectsAtOnce)
{
    makeSettings();
    SilentEffectsInput input;
    // Declared after `input`, whose address it takes, so that it is destroyed first.
    PresenterEffects effects(services(), &input);
    int told = 0;
    settingsWindow->onEffects = [&] {
        ++told;
        effects.apply();
    };
    struct Case
    {
        const char* title;
        std::function<bool()> running;
    };
    // Each effect has its own sign of running: the pointer highlight uses a timer, the other two
    // watch input.
    const std::vector<Case> cases = {
        {"Highlight the mouse pointer", [&] { return effects.timerRunning(); }},
        {"Show mouse clicks", [&] { return effects.watchingClicks(); }},
        {"Show keyboard shortcuts", [&] { return effects.watchingKeys(); }},
    };
    const std::vector<SettingsRow> presenting = rows("Presenting");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto& toggle = std::get<SettingsRow::Toggle>(row(presenting, c.title).control);
        toggle.set(true);
        EXPECT_TRUE(c.running());
        // Each effect is switched off before the next begins, so panels found here belong to the
        // effect under test and none may remain afterwards.
        EXPECT_FALSE(effects.panels().empty());
        toggle.set(false);
        EXPECT_FALSE(c.running());
        EXPECT_TRUE(effects.panels().empty());
    }
    // Three switches turned on and off make 3 × 2 = 6 changes, each telling the owner exactly
    // once.
    EXPECT_EQ(told, 6);
}
