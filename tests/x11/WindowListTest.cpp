/*
 * Runs the window list against real windows under a window manager. Most tests create windows
 * through a foreign client, poll the list until the window manager has caught up, and then check
 * the last list read. The identity tests follow one X id through minimising, destruction and
 * reuse, to show that an identity is more than the id. The last test uses a window of this process
 * and the exclusion list instead.
 */
#include "Platform/X11/WindowList.h"
#include "ForeignClient.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// The result points into the caller's vector, so it is good only until that vector is reassigned
// or destroyed; null means the id is not listed.
const ListedWindow* find(const std::vector<ListedWindow>& list, xcb_window_t id)
{
    for (const ListedWindow& w : list)
        if (w.id() == id)
            return &w;
    return nullptr;
}

// The list runs front to back, so a smaller index is nearer the front. A missing window gives -1,
// which would compare as in front of everything, so check that a window is listed before comparing
// its position.
std::ptrdiff_t indexOf(const std::vector<ListedWindow>& list, xcb_window_t id)
{
    const ListedWindow* w = find(list, id);
    return w ? w - list.data() : -1;
}

// Reads until `done` holds for the list (the window manager needs a moment); gives the last
// list read.
std::vector<ListedWindow>
readUntil(WindowList& list, const std::function<bool(const std::vector<ListedWindow>&)>& done,
          const std::vector<std::uint32_t>& excluded = {})
{
    std::vector<ListedWindow> last;
    // The outcome of the wait is not passed on. After a timeout the caller gets a list that does
    // not meet its condition, which is why the tests check again after this call.
    waitFor([&] {
        last = list.read(excluded);
        return done(last);
    });
    return last;
}

// Being listed is not enough, since a minimised window stays in the list with onScreen false.
bool mapped(const std::vector<ListedWindow>& list, xcb_window_t id)
{
    const ListedWindow* w = find(list, id);
    return w && w->onScreen && w->bounds.width() > 0;
}

TEST(WindowList, ForeignWindowsFrontToBackWithTitleClassFrameAndLayer)
{
    WindowList list;
    ASSERT_TRUE(list.connected());
    ForeignClient client;
    const xcb_window_t back = client.create(100, 100, 300, 200, {.title = "Back ● window"});
    const xcb_window_t front = client.create(
        150, 150, 300, 200,
        {.title = "(3) Front", .instance = "Navigator", .className = "firefox", .gtkShadow = 10});
    // Opacity is a fraction of 0xffffffff, so 0x80000000 is read back as an alpha of about 0.5.
    const xcb_window_t palette = client.create(
        500, 100, 120, 120,
        {.title = "Palette", .type = "_NET_WM_WINDOW_TYPE_UTILITY", .opacity = 0x80000000u});

    // Mapped is not yet stacked: the window manager raises the utility window above the others
    // a moment after it shows it, so the list is read until the order has settled.
    const auto windows = readUntil(list, [&](const auto& l) {
        // The mapped() checks come first: with the palette still missing, its index of -1 would
        // already satisfy the order.
        return mapped(l, back) && mapped(l, front) && mapped(l, palette) &&
               indexOf(l, palette) < indexOf(l, front) && indexOf(l, front) < indexOf(l, back);
    });
    ASSERT_TRUE(mapped(windows, back) && mapped(windows, front) && mapped(windows, palette));

    EXPECT_LT(indexOf(windows, palette), indexOf(windows, front));
    EXPECT_LT(indexOf(windows, front), indexOf(windows, back));

    // These references point into `windows`, which therefore must not be reassigned below. The
    // assertion above rules out a null result from find().
    const ListedWindow& b = *find(windows, back);
    const ListedWindow& f = *find(windows, front);
    const ListedWindow& p = *find(windows, palette);
    EXPECT_EQ(b.title, "Back ● window");
    EXPECT_EQ(f.title, "(3) Front");
    // The back window was created without an instance or class name, so this is the foreign
    // client's default.
    EXPECT_EQ(b.application, (ApplicationIdentity{"zevrin-test", "ZevrinTest"}));
    EXPECT_EQ(f.application, (ApplicationIdentity{"Navigator", "firefox"}));
    EXPECT_EQ(f.pid, 4242);
    // The page key leaves out the counter in front of the title, so "(3) Front" becomes "Front".
    EXPECT_EQ(WindowPages::pageKey(f.application, f.title), "Front");

    // The frame is part of the bounds: larger than the client, around where it was placed.
    EXPECT_GT(b.bounds.width(), 300);
    EXPECT_GT(b.bounds.height(), 200);
    // The same client size with a 10 pixel shadow on every side is 20 pixels smaller.
    EXPECT_DOUBLE_EQ(f.bounds.width(), b.bounds.width() - 20);
    EXPECT_DOUBLE_EQ(f.bounds.height(), b.bounds.height() - 20);

    EXPECT_EQ(b.layer, WindowLayer::normal);
    EXPECT_EQ(p.layer, WindowLayer::floating);
    // A window that sets no opacity has no alpha at all, rather than an alpha of 1.
    EXPECT_FALSE(b.alpha.has_value());
    ASSERT_TRUE(p.alpha.has_value());
    EXPECT_NEAR(*p.alpha, 0.5, 0.001);
    EXPECT_NE(b.identity, f.identity);
}

TEST(WindowList, MinimisedWindowStaysListedButHidden)
{
    WindowList list;
    ForeignClient client;
    const xcb_window_t w = client.create(200, 200, 300, 200, {.title = "Minimise me"});
    auto windows = readUntil(list, [&](const auto& l) { return mapped(l, w); });
    ASSERT_TRUE(mapped(windows, w));
    // Copied out, because the next read replaces the vector that find() points into.
    const WindowIdentity identity = find(windows, w)->identity;

    // execute() waits for xdotool and returns its exit code, or a negative value if it cannot be
    // started or crashes, so a missing tool fails here and not in the polling below.
    ASSERT_EQ(QProcess::execute("xdotool", {"windowminimize", QString::number(w)}), 0);
    // The window must still be listed for this to hold; one that vanished would run into the
    // timeout.
    windows = readUntil(list, [&](const auto& l) { return find(l, w) && !find(l, w)->onScreen; });
    ASSERT_NE(find(windows, w), nullptr);
    EXPECT_FALSE(find(windows, w)->onScreen);
    EXPECT_EQ(find(windows, w)->identity, identity);
    EXPECT_TRUE(list.exists(identity));
}

TEST(WindowList, DestroyedWindowDisappearsAndItsReusedIdIsANewWindow)
{
    WindowList list;
    ForeignClient client;
    const xcb_window_t w = client.create(300, 300, 300, 200, {.title = "First"});
    auto windows = readUntil(list, [&](const auto& l) { return mapped(l, w); });
    ASSERT_TRUE(mapped(windows, w));
    const WindowIdentity first = find(windows, w)->identity;

    client.destroy(w);
    // Waiting for a list without the window lets this list see the gap before the id is used
    // again. The next test leaves that step out.
    windows = readUntil(list, [&](const auto& l) { return !find(l, w); });
    EXPECT_EQ(find(windows, w), nullptr);
    EXPECT_FALSE(list.exists(first));

    // The same X id for another window, as a program started later may get it.
    client.create(300, 300, 300, 200, {.title = "Second", .id = w});
    windows = readUntil(list, [&](const auto& l) { return mapped(l, w); });
    ASSERT_TRUE(mapped(windows, w));
    const WindowIdentity second = find(windows, w)->identity;
    // Same id, different identity: code that remembers a window has to compare the whole identity.
    EXPECT_EQ(second.id, first.id);
    EXPECT_NE(second, first);
    EXPECT_FALSE(list.exists(first));
    EXPECT_TRUE(list.exists(second));
}

TEST(WindowList, DestroyedAndReusedBetweenTwoReadsIsStillANewWindow)
{
    WindowList list;
    ForeignClient client;
    const xcb_window_t w = client.create(300, 300, 300, 200, {.title = "First"});
    auto windows = readUntil(list, [&](const auto& l) { return mapped(l, w); });
    ASSERT_TRUE(mapped(windows, w));
    const WindowIdentity first = find(windows, w)->identity;

    // No read happens between these two calls, so the list never sees the id missing and must tell
    // the windows apart by other means.
    client.destroy(w);
    client.create(300, 300, 300, 200, {.title = "Second", .id = w});
    windows = readUntil(list, [&](const auto& l) {
        // The id alone would also match the first window, so the title confirms that the entry
        // belongs to the second.
        return mapped(l, w) && find(l, w)->title == std::optional<std::string>("Second");
    });
    ASSERT_TRUE(mapped(windows, w));
    EXPECT_NE(find(windows, w)->identity, first);
}

TEST(WindowList, OwnWindowsAreLeftOut)
{
    QWidget own;
    own.setWindowTitle("Zevrin own window");
    own.setGeometry(400, 400, 300, 200);
    own.show();
    WindowList list;
    const auto id = static_cast<xcb_window_t>(own.winId());

    // Read without exclusions first: this proves the window would be listed, so its absence below
    // is due to the excluded ids.
    auto windows = readUntil(list, [&](const auto& l) { return mapped(l, id); });
    ASSERT_TRUE(mapped(windows, id));
    EXPECT_EQ(find(windows, id)->pid,
              static_cast<std::int32_t>(QCoreApplication::applicationPid()));

    const std::vector<std::uint32_t> own_ids = RecordedWindows::ownWindowIds();
    EXPECT_EQ(find(list.read(own_ids), id), nullptr);
}

} // namespace
