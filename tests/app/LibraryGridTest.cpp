/*
 * Checks how the recordings grid places its cards and what keys and clicks do to them. The layout
 * tests drive a bare LibraryGrid: set() hands it day groups, layoutFor() fixes the width, and then
 * cards, headings and rectangles can be read. The key and click tests take the grid out of a view
 * opened by LibraryViewRig, since opening, editing and copying show up in the rig's lists or on
 * disk.
 */
#include "Library/LibraryGrid.h"

#include "LibraryViewRig.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace zevrin;
using zevrin::test::LibraryViewRig;

namespace {

// Makes one group per entry of sizes, dated backwards from 20 January 2020 so the newest comes
// first; more than twenty groups would run out of valid dates. The counter n runs on across
// groups: {1, 4} gives r0, then r1 to r4.
std::vector<Library::Group> gridGroups(std::vector<int> sizes)
{
    std::vector<Library::Group> out;
    int n = 0;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        Library::Group group{Library::Day::on(QDate(2020, 1, int(20 - g))), {}};
        for (int i = 0; i < sizes[g]; ++i, ++n)
            group.items.push_back({QString("/f/r%1.mp4").arg(n), QDateTime(), 1});
        out.push_back(group);
    }
    return out;
}

// Calls handleKey() directly, so focus plays no part. The result says whether the grid took the
// key, not whether anything changed.
bool sendKey(LibraryGrid& grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    return grid.handleKey(&event);
}

} // namespace

// At 960 the margins of 28 leave 904, which holds three cards of 288 and two gaps of 20. At 200
// the card stays 200 wide although 144 is left. The picture's height is 10/16 of its width,
// rounded: 221 gives 138.125, so 138.
TEST(LibraryGrid, ColumnsAndCardSizesFollowTheWidth)
{
    const struct
    {
        double width;
        int columns;
        double cardWidth;
        double thumbHeight;
    } cases[] = {
        {960, 3, 288, 180}, {1000, 4, 221, 138}, {1216, 5, 216, 135},
        {200, 1, 200, 125}, {256, 1, 200, 125},  {276, 1, 220, 138},
    };
    for (const auto& c : cases) {
        LibraryGrid grid;
        grid.set(gridGroups({6}), QDate(2026, 6, 15));
        grid.layoutFor(c.width);
        const auto& cards = grid.cards();
        int columns = 0;
        for (const auto& card : cards)
            columns += card.rect.top() == cards.front().rect.top();
        EXPECT_EQ(std::min(columns, 6), std::min(c.columns, 6)) << c.width;
        EXPECT_EQ(cards.front().rect.width(), c.cardWidth) << c.width;
        EXPECT_EQ(cards.front().rect.height(), c.thumbHeight + 50) << c.width;
        EXPECT_EQ(cards.front().rect.left(), 28);
    }
}

TEST(LibraryGrid, GroupsStackHeadingsAndRows)
{
    LibraryGrid grid;
    grid.set(gridGroups({1, 4}), QDate(2026, 6, 15));
    grid.layoutFor(960);
    ASSERT_EQ(grid.headers().size(), 2u);
    // Going down: 22 + 18 of heading + 12 puts the first card at 52, its 230 end at 282, and 30
    // more is the next heading at 312. Its cards start at 342, the second row 230 + 20 lower at
    // 592. That row ends at 822, and 30 below it makes 852.
    EXPECT_EQ(grid.headers()[0].rect, QRectF(28, 22, 904, 18));
    EXPECT_EQ(grid.headers()[1].rect.top(), 312);
    std::vector<double> tops;
    for (const auto& card : grid.cards())
        tops.push_back(card.rect.top());
    EXPECT_EQ(tops, (std::vector<double>{52, 342, 342, 342, 592}));
    EXPECT_EQ(grid.height(), 852);
    // rect() gives the picture alone, 180 high, not the whole card of 230. An unlisted path gives
    // no value.
    EXPECT_EQ(grid.rect("/f/r4.mp4"), QRectF(28, 592, 288, 180));
    EXPECT_EQ(grid.rect("/f/none.mp4"), std::nullopt);

    grid.set({}, QDate(2026, 6, 15));
    EXPECT_EQ(grid.height(), 22);
}

// Buttons are placed from the right: the last starts at 28 + 288 - 10 - 30 = 276, the one before
// it 36 further left, 30 of button and 6 of gap. A GIF, whatever the case of its extension, has no
// scissors, and its last button keeps the same place.
TEST(LibraryGrid, HoverButtonsFromTheRightEdge)
{
    const LibraryGrid::Card video{{"/f/a.mp4", {}, 0}, QRectF(28, 52, 288, 230)};
    const LibraryGrid::Card gif{{"/f/a.GIF", {}, 0}, QRectF(28, 52, 288, 230)};
    const auto v = LibraryGrid::buttons(video);
    const auto g = LibraryGrid::buttons(gif);
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(v[0].symbol, "scissors");
    EXPECT_EQ(v[2].rect, QRectF(28 + 288 - 10 - 30, 62, 30, 30));
    EXPECT_EQ(v[1].rect.left(), v[2].rect.left() - 36);
    EXPECT_EQ(g[0].symbol, "doc.on.doc");
    EXPECT_EQ(g[1].rect, v[2].rect);
}

TEST(LibraryGrid, SelectionSurvivesOnlyWhileListed)
{
    LibraryGrid grid;
    grid.set(gridGroups({3}), QDate(2026, 6, 15));
    grid.layoutFor(960);
    grid.select(QString("/f/r1.mp4"));
    grid.set(gridGroups({3}), QDate(2026, 6, 15));
    EXPECT_EQ(grid.selected(), "/f/r1.mp4");
    grid.set(gridGroups({1}), QDate(2026, 6, 15));
    EXPECT_EQ(grid.selected(), std::nullopt);
    // Bringing r1 back does not select it again: the selection was dropped when it left the list,
    // not just hidden.
    grid.set(gridGroups({3}), QDate(2026, 6, 15));
    EXPECT_EQ(grid.selected(), std::nullopt);
}

TEST(LibraryGrid, ArrowsMoveAcrossRowsAndGroups)
{
    LibraryViewRig rig;
    LibraryView& view = rig.open();
    LibraryGrid& grid = *view.grid();
    // Rows at 960: group one [0 1 2][3], group two [4 5 6][7 8].
    grid.set(gridGroups({4, 5}), QDate(2026, 6, 15));
    grid.layoutFor(960);
    const auto path = [](int i) { return QString("/f/r%1.mp4").arg(i); };
    // Left and Right follow the running order, so 2 goes right to 3 across a row end. Up and Down
    // keep the column and fall back to the last card of a shorter row: 6 is third in its row, the
    // row below has two cards, so it lands on 8. At either end the selection stays put.
    const struct
    {
        int from; // -1: nothing selected
        int key;
        int to;
    } cases[] = {
        {-1, Qt::Key_Up, 0},  {0, Qt::Key_Left, 0}, {8, Qt::Key_Right, 8}, {2, Qt::Key_Right, 3},
        {3, Qt::Key_Left, 2}, {2, Qt::Key_Down, 3}, {1, Qt::Key_Down, 3},  {3, Qt::Key_Down, 4},
        {6, Qt::Key_Down, 8}, {5, Qt::Key_Down, 8}, {4, Qt::Key_Down, 7},  {7, Qt::Key_Up, 4},
        {4, Qt::Key_Up, 3},   {0, Qt::Key_Up, 0},   {8, Qt::Key_Down, 8},
    };
    for (const auto& c : cases) {
        grid.select(c.from < 0 ? std::nullopt : std::optional(path(c.from)));
        EXPECT_TRUE(sendKey(grid, c.key));
        EXPECT_EQ(grid.selected(), path(c.to)) << c.from << " key " << c.key;
    }
    // With a modifier the arrows are not the grid's.
    for (const auto mods : {Qt::ShiftModifier, Qt::AltModifier, Qt::ControlModifier})
        EXPECT_FALSE(sendKey(grid, Qt::Key_Left, mods));
}

TEST(LibraryGrid, KeysActOnTheSelectedRecording)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Clip.mp4"));
    LibraryViewRig::write(rig.video("Loop.gif"), "GIF89a");
    LibraryView& view = rig.open();
    LibraryGrid& grid = *view.grid();
    const QString clip = rig.video("Clip.mp4");
    const QString loop = rig.video("Loop.gif");

    // Handled even with nothing selected, and then nothing happens.
    for (const auto& [key, mods] :
         std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_D, Qt::ControlModifier},
                                                            {Qt::Key_O, Qt::ControlModifier},
                                                            {Qt::Key_E, Qt::NoModifier},
                                                            {Qt::Key_Space, Qt::NoModifier},
                                                            {Qt::Key_Return, Qt::NoModifier}})
        EXPECT_TRUE(sendKey(grid, key, mods)) << key;
    EXPECT_EQ(view.all().size(), 2u);
    EXPECT_TRUE(rig.opened.isEmpty());
    // Not the grid's keys.
    EXPECT_FALSE(sendKey(grid, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(sendKey(grid, Qt::Key_D, Qt::AltModifier));
    EXPECT_FALSE(sendKey(grid, Qt::Key_X, Qt::NoModifier));

    grid.select(clip);
    EXPECT_TRUE(sendKey(grid, Qt::Key_Space));
    EXPECT_TRUE(sendKey(grid, Qt::Key_O, Qt::ControlModifier));
    EXPECT_EQ(rig.opened, (QStringList{clip, clip}));
    EXPECT_TRUE(sendKey(grid, Qt::Key_E));
    EXPECT_EQ(rig.edited, QStringList{clip});
    EXPECT_TRUE(sendKey(grid, Qt::Key_D, Qt::ControlModifier));
    EXPECT_TRUE(QFile::exists(rig.video("Clip copy.mp4")));
    EXPECT_EQ(grid.selected(), rig.video("Clip copy.mp4"));

    grid.select(loop);
    EXPECT_TRUE(sendKey(grid, Qt::Key_E));
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_EQ(rig.edited.size(), 1);
    // Enter on the number pad arrives with KeypadModifier, which must not turn the key away as
    // other modifiers do.
    EXPECT_TRUE(sendKey(grid, Qt::Key_Enter, Qt::KeypadModifier));
    ASSERT_NE(view.renamePanel(), nullptr);

    int trashed = 0;
    // Replaces the function the view itself will call, so no file is really moved.
    view.environment().files.trash = [&](const QStringList&) {
        ++trashed;
        return TrashMap{};
    };
    EXPECT_TRUE(sendKey(grid, Qt::Key_Backspace, Qt::ControlModifier));
    EXPECT_EQ(trashed, 0); // started on the next turn of the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(trashed, 1);
}

TEST(LibraryGrid, ClicksSelectOpenAndUseTheHoverButtons)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Clip.mp4"));
    LibraryView& view = rig.open();
    view.show();
    LibraryGrid& grid = *view.grid();
    ASSERT_EQ(grid.cards().size(), 1u);
    const QRectF card = grid.cards().front().rect;
    // Twenty above the card's bottom is in the strip of 50 under the picture, clear of the hover
    // buttons near the top.
    const QPoint middle = QPointF(card.center().x(), card.bottom() - 20).toPoint();
    QTest::mouseClick(&grid, Qt::LeftButton, {}, middle);
    EXPECT_EQ(grid.selected(), rig.video("Clip.mp4"));
    EXPECT_TRUE(rig.opened.isEmpty());
    QTest::mouseDClick(&grid, Qt::LeftButton, {}, middle);
    EXPECT_EQ(rig.opened, QStringList{rig.video("Clip.mp4")});
    const auto buttons = LibraryGrid::buttons(grid.cards().front());
    QTest::mouseClick(&grid, Qt::LeftButton, {}, buttons[0].rect.center().toPoint());
    EXPECT_EQ(rig.edited, QStringList{rig.video("Clip.mp4")});
    // This point lies in the left margin of 28 and above the first heading at 22, so it hits no
    // card and clears the selection.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(grid.selected(), std::nullopt);
}
