#include "Shell/GlobalShortcuts.h"
#include "OverlayFixture.h"

#include <gtest/gtest.h>

using zevrin::GlobalShortcuts;
using zevrin::Tool;

namespace {

using GlobalShortcutsTest = zevrin::test::OverlayFixture;

} // namespace

TEST(GlobalShortcuts, NineChordsWithTheirIdsInOrder)
{
    std::string letters;
    std::uint32_t expectedId = 1;
    for (const auto& row : GlobalShortcuts::rows()) {
        EXPECT_EQ(row.id, expectedId++);
        letters += row.letter;
    }
    EXPECT_EQ(letters, "dcshtzlor");
}

TEST_F(GlobalShortcutsTest, EachChordRunsItsOverlayCommand)
{
    auto& manager = makeOverlay();
    GlobalShortcuts shortcuts(manager);

    shortcuts.run(1);
    EXPECT_TRUE(manager.drawMode());
    shortcuts.run(1);
    EXPECT_FALSE(manager.drawMode());

    shortcuts.run(4);
    EXPECT_TRUE(manager.inkHidden());
    shortcuts.run(4);
    EXPECT_FALSE(manager.inkHidden());

    // The laser chord picks the laser (drawing with it), and leaves it when it is in use.
    shortcuts.run(7);
    EXPECT_EQ(manager.tool(), Tool::laser);
    EXPECT_TRUE(manager.drawMode());
    shortcuts.run(7);
    EXPECT_FALSE(manager.drawMode());

    // Chords whose owner is not in this build do nothing.
    shortcuts.run(5);
    shortcuts.run(9);
    EXPECT_FALSE(manager.drawMode());
}
