/*
 * Drives a whole recordings view, and the window around it, through what a person does: search,
 * rename, duplicate, trash and put back, the context menu. Files are written behind the view's
 * back and then listed by opening it, by reload(), or by the folder watcher after its delay. What
 * the view does outside itself is read from the rig: opened and revealed paths, the beeps, the
 * toast and a clock that moves when told to. Some steps finish on a later turn of the event loop,
 * so those tests process events before looking.
 */
#include "Library/LibraryView.h"

#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/PillButton.h"
#include "Library/LibraryEmpty.h"
#include "Library/LibraryGrid.h"
#include "Library/LibraryWindow.h"
#include "Library/RenamePanel.h"
#include "LibraryViewRig.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include <chrono>

using namespace zevrin;
using zevrin::test::LibraryViewRig;

namespace {

// Separators come out as "-", so a comparison also checks where they stand.
QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Looks in all(), so a search does not hide the item. ADD_FAILURE is used because the ASSERT
// macros cannot stand in a function that returns a value; the test then goes on with an empty
// item.
Library::Item listedItem(const LibraryView& view, const QString& name)
{
    for (const Library::Item& item : view.all())
        if (item.fileName() == name)
            return item;
    ADD_FAILURE() << "not listed: " << name.toStdString();
    return {};
}

// Needs rig.open() first, as the side-file paths come from the view's environment. Each file holds
// its own name.
void putSideFiles(LibraryViewRig& rig, const QString& video)
{
    for (const QString& side : rig.view->environment().files.sideFiles(video))
        LibraryViewRig::write(side, QFileInfo(side).fileName().toUtf8());
}

} // namespace

TEST(LibraryView, SummaryAndEmptyStates)
{
    LibraryViewRig rig;
    LibraryView& view = rig.open();
    EXPECT_EQ(view.subText(), "Videos › Zevrin");
    EXPECT_EQ(view.empty()->mode, LibraryEmpty::Mode::nothing);
    // isHidden() tells whether the widget itself was hidden; the view is not shown in this test,
    // so isVisible() would be false either way.
    EXPECT_FALSE(view.empty()->isHidden());
    EXPECT_TRUE(view.scroll()->isHidden());
    EXPECT_FALSE(view.empty()->keys()->isHidden());
    EXPECT_EQ(view.empty()->titleText(), "No recordings yet");

    LibraryViewRig::write(rig.video("One.mp4"), QByteArray(1500, 'x'));
    // Called by hand, so the check does not wait for the folder watcher and its delay.
    view.reload();
    EXPECT_TRUE(view.subText().startsWith("1 recording  ·  "));
    EXPECT_TRUE(view.subText().endsWith("  ·  Videos › Zevrin"));
    EXPECT_TRUE(view.empty()->isHidden());

    LibraryViewRig::write(rig.video("Two.mov"));
    view.reload();
    view.search()->setText("nothing like it");
    EXPECT_EQ(view.empty()->mode, LibraryEmpty::Mode::noMatch);
    EXPECT_EQ(view.empty()->titleText(), "Nothing found");
    EXPECT_TRUE(view.empty()->keys()->isHidden());
    EXPECT_TRUE(view.empty()->button()->isHidden());
    // The summary counts what is in the folder, not what the search leaves: two recordings while
    // none matches.
    EXPECT_TRUE(view.subText().startsWith("2 recordings  ·  "));
    view.search()->setText("two");
    EXPECT_EQ(view.shown().size(), 1u);
}

// "Today", "Yesterday" and whether a heading names its year come from the calendar of the clock
// the view is handed, and move on with it.
TEST(LibraryView, DaysAreNamedByTheCalendarItIsHanded)
{
    LibraryViewRig rig;
    const QDateTime noon(QDate(2031, 3, 10), QTime(12, 0));
    rig.clock.setWallTime(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch())));
    LibraryView& view = rig.open();
    const auto item = [&](const QString& name, QDate day) {
        return Library::Item{rig.video(name), QDateTime(day, QTime(9, 0)), 1};
    };
    const std::vector<Library::Item> items{
        item("a.mp4", QDate(2031, 3, 10)), item("b.mp4", QDate(2031, 3, 9)),
        item("c.mp4", QDate(2031, 1, 5)), item("d.mp4", QDate(2030, 12, 31))};
    const auto titles = [&] {
        QStringList out;
        for (const LibraryGrid::Header& header : view.grid()->headers())
            out.append(header.title);
        return out;
    };

    view.set(items);
    QStringList seen = titles();
    ASSERT_EQ(seen.size(), 4) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], "Today");
    EXPECT_EQ(seen[1], "Yesterday");
    EXPECT_FALSE(seen[2].contains("2031")) << seen[2].toStdString();
    EXPECT_TRUE(seen[3].contains("2030")) << seen[3].toStdString();

    // One day on, it is 11 March. The same list is handed in again to have its headings made anew:
    // 10 March turns into Yesterday, and 9 March is named by its date.
    rig.clock.advance(24 * 3600);
    view.set(items);
    seen = titles();
    ASSERT_EQ(seen.size(), 4) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen[0], "Yesterday");
    EXPECT_NE(seen[1], "Today");
    EXPECT_NE(seen[1], "Yesterday");
}

TEST(LibraryView, EmptyViewPlacesItsBadge)
{
    LibraryEmpty empty;
    // Qt holds back the resize event of a widget that is not shown, so apply() is called by hand.
    // Centring alone would take the badge from 90 up to 20 when 140 of height goes; the expected
    // 30 keeps it lower.
    for (const auto& [height, top] : std::vector<std::pair<int, int>>{{440, 90}, {300, 30}}) {
        empty.resize(620, height);
        empty.apply();
        EXPECT_EQ(empty.badge()->y(), top) << height;
    }
    // A long title widens the button past its least width.
    EXPECT_GE(empty.button()->width(), 150);
}

TEST(LibraryView, ABurstOfFolderChangesReloadsOnce)
{
    LibraryViewRig rig;
    LibraryView& view = rig.open();
    // Nothing may be pending yet, or the wait below would end at once without a change having been
    // noticed.
    ASSERT_FALSE(view.reloadPending());
    for (int i = 0; i < 10; ++i) {
        LibraryViewRig::write(rig.video(QString("burst %1.mp4").arg(i)));
        // The kernel has queued the change by now; this hands it to the watcher.
        QCoreApplication::processEvents();
        if (i == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.reloadPending(); }, 5000));
        }
    }
    // Ten files, one timer: a change that comes while a reload is pending adds no second one. The
    // rig's clock stands still, so the list stays empty until advance() below runs the reload.
    EXPECT_EQ(rig.clock.pending(), 1u);
    EXPECT_TRUE(view.all().empty());
    rig.clock.advance(LibraryView::reloadDelaySeconds);
    EXPECT_EQ(view.all().size(), 10u);
    EXPECT_FALSE(view.reloadPending());
    EXPECT_EQ(rig.clock.pending(), 0u);
}

TEST(LibraryView, RenameFlow)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Demo.mp4"));
    LibraryViewRig::write(rig.video("Taken.mp4"));
    LibraryView& view = rig.open();
    view.show();
    putSideFiles(rig, rig.video("Demo.mp4"));
    const Library::Item demo = listedItem(view, "Demo.mp4");
    // rect() has no value for an unlisted path, so the item must be in the grid before this is
    // dereferenced.
    view.askRename(demo, *view.grid()->rect(demo.path));
    RenamePanel* panel = view.renamePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->field()->text(), "Demo");

    // A taken name: the panel stays with the note and a beep; typing clears the note.
    panel->onDone("Taken");
    EXPECT_EQ(panel->note(), "That name is taken or can't be used.");
    EXPECT_EQ(rig.beeps, 1);
    panel->field()->setText("Taken!");
    EXPECT_TRUE(panel->note().isEmpty());

    panel->onDone("Final cut");
    // Lets the panel go away; the pointer taken above must not be used from here on.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.renamePanel(), nullptr);
    EXPECT_TRUE(QFile::exists(rig.video("Final cut.mp4")));
    // The side files follow the new base name, both in their own folder and beside the video.
    EXPECT_TRUE(QFile::exists(rig.events + "/Final cut.pointer.json"));
    EXPECT_TRUE(QFile::exists(rig.video("Final cut.srt")));
    EXPECT_EQ(view.grid()->selected(), rig.video("Final cut.mp4"));

    // The unchanged name closes without touching the disk; Escape cancels.
    const Library::Item final = listedItem(view, "Final cut.mp4");
    view.askRename(final, *view.grid()->rect(final.path));
    view.renamePanel()->onDone("Final cut");
    QCoreApplication::processEvents();
    EXPECT_EQ(view.renamePanel(), nullptr);
    view.askRename(final, *view.grid()->rect(final.path));
    QTest::keyClick(view.renamePanel()->field(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.renamePanel(), nullptr);
    EXPECT_TRUE(QFile::exists(rig.video("Final cut.mp4")));
}

TEST(LibraryView, DuplicateFlow)
{
    LibraryViewRig rig;
    // Dated two days back, so a copy with a fresh time comes first in the newest-first list.
    LibraryViewRig::write(rig.video("Demo.mp4"), "movie", QDateTime::currentDateTime().addDays(-2));
    LibraryView& view = rig.open();
    putSideFiles(rig, rig.video("Demo.mp4"));
    const std::optional<QString> copy = view.duplicate(listedItem(view, "Demo.mp4"));
    EXPECT_EQ(copy, rig.video("Demo copy.mp4"));
    EXPECT_EQ(view.all().front().path, *copy);
    EXPECT_EQ(view.grid()->selected(), copy);
    EXPECT_TRUE(QFile::exists(rig.clean + "/Demo copy.cam.mov"));

    // The file went away behind the window's back: a notice, nothing else.
    const Library::Item gone{rig.video("Gone.mp4"), QDateTime::currentDateTime(), 1};
    EXPECT_EQ(view.duplicate(gone), std::nullopt);
    EXPECT_EQ(rig.toast.view()->titleFrame().isEmpty(), false);
    EXPECT_TRUE(rig.toast.isShowing());
}

TEST(LibraryView, TrashAndPutBackFlow)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Demo.mp4"));
    LibraryView& view = rig.open();
    putSideFiles(rig, rig.video("Demo.mp4"));
    const QStringList all = QStringList{rig.video("Demo.mp4")} +
                            view.environment().files.companions(rig.video("Demo.mp4"));
    // The recording and its six companions, gathered while the files are still in place.
    ASSERT_EQ(all.size(), 7);

    // One side file cannot be moved: everything moved comes back and the notice says so.
    view.environment().files.trash = [](const QStringList& paths) {
        // Moves six of the seven and reports just those, so the view can tell that one was left
        // behind.
        return RecordingFiles::toTrash(paths.mid(0, paths.size() - 1));
    };
    view.trash(listedItem(view, "Demo.mp4"));
    for (const QString& p : all)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(rig.toast.isShowing());

    // Everything moves; a click on the notice brings it all back and selects it.
    view.environment().files.trash = RecordingFiles::toTrash;
    view.trash(listedItem(view, "Demo.mp4"));
    for (const QString& p : all)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(view.all().empty());
    // Checked first because calling an empty std::function throws.
    ASSERT_TRUE(rig.toast.view()->onClick);
    rig.toast.view()->onClick();
    for (const QString& p : all)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
    EXPECT_EQ(view.all().size(), 1u);
    EXPECT_EQ(view.grid()->selected(), rig.video("Demo.mp4"));
}

TEST(LibraryView, ContextMenuEntries)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Clip.mp4"));
    LibraryViewRig::write(rig.video("Loop.GIF"), "GIF89a");
    LibraryView& view = rig.open();
    const QStringList video{"Open",    "Edit",          "Copy", "Duplicate",
                            "Rename…", "Show in Files", "-",    "Move to Trash"};
    EXPECT_EQ(menuTexts(view.menu(listedItem(view, "Clip.mp4"))), video);
    QStringList gif = video;
    gif.removeAll("Edit");
    QMenu* menu = view.menu(listedItem(view, "Loop.GIF"));
    EXPECT_EQ(menuTexts(menu), gif);
    EXPECT_EQ(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    menu->actions().first()->trigger();
    EXPECT_EQ(rig.opened, QStringList{rig.video("Loop.GIF")});

    // Show in Files: the selection, else the folder (made when missing).
    view.showInFiles();
    // With nothing selected the folder itself is opened, not revealed, so it lands in the opened
    // list.
    EXPECT_EQ(rig.opened.last(), rig.videos);
    view.grid()->select(rig.video("Clip.mp4"));
    view.showInFiles();
    EXPECT_EQ(rig.revealed, QStringList{rig.video("Clip.mp4")});
}

TEST(LibraryView, ShowingAgainReusesTheWindow)
{
    LibraryViewRig rig;
    int records = 0;
    LibraryWindow::show(rig.videos, rig.environment(), {}, [&] { ++records; });
    LibraryWindow* first = LibraryWindow::shared();
    ASSERT_NE(first, nullptr);
    LibraryViewRig::write(rig.video("Late.mp4"));
    // Passes empty callbacks this time. The window reads the folder again, so Late.mp4 is listed,
    // and it keeps the record callback of the first call, as the count below shows.
    LibraryWindow::show(rig.videos, rig.environment(), {}, {});
    EXPECT_EQ(LibraryWindow::shared(), first);
    EXPECT_EQ(first->view().all().size(), 1u);
    // Record closes the window first.
    first->view().onRecord();
    EXPECT_EQ(records, 1);
    EXPECT_EQ(LibraryWindow::shared(), nullptr);
    // The window's deletion is put off to the event loop. It has to happen before the rig goes,
    // since the environment points at the rig's clock and toast.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(LibraryView, CtrlFPutsTheCursorInTheSearch)
{
    LibraryViewRig rig;
    LibraryViewRig::write(rig.video("Clip.mp4"));
    LibraryView& view = rig.open();
    view.show();
    view.activateWindow();
    // A widget has focus just while its window is active, so without this wait hasFocus() could be
    // false although Ctrl+F worked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The grid takes the focus first, so the search field cannot have had it from the start.
    view.grid()->setFocus();
    QTest::keyClick(view.grid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view.search()->hasFocus());
}
