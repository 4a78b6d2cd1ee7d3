/*
 * Splits the test display's single output into two RandR monitors, removes them and sets them up
 * again, checking that displayID() gives each monitor the same number as before. firstOutput()
 * supplies both the output name that the split needs and the id that the numbers are compared
 * with. Each change is followed by a wait for Qt's screen list to catch up.
 */
#include "Platform/X11/DisplayNumbers.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/randr.h>

#include <algorithm>
#include <map>

using namespace zevrin;
using namespace zevrin::test;

namespace {

bool waitForScreenCount(qsizetype count)
{
    return waitFor([count] { return QGuiApplication::screens().size() == count; }, 10000);
}

// The name and id of the output that shows the whole test display.
std::pair<QString, std::uint32_t> firstOutput()
{
    xcb_connection_t* c = X11::connection();
    X11::Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, X11::rootWindow()), nullptr));
    // A failure returns an empty name, which the test's assertion on outputName catches.
    if (!res || xcb_randr_get_screen_resources_current_outputs_length(res.get()) < 1)
        return {};
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(res.get())[0];
    X11::Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, output, res->config_timestamp), nullptr));
    if (!info)
        return {};
    // The name in the reply has no terminating zero, so its length is passed along.
    const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    return {QString::fromLatin1(name, xcb_randr_get_output_info_name_length(info.get())), output};
}

const QString left = QStringLiteral("ZevrinLeft");
const QString right = QStringLiteral("ZevrinRight");

// Two monitors side by side on the one 1920 x 1080 output: the left one shows the output, the
// right one has none. Removed again when the test ends, pass or fail, so later tests see one
// screen.
class SplitDisplay
{
public:
    explicit SplitDisplay(const QString& outputName) : output_(outputName) {}
    // Also runs after the test's own unplug(); the deletions then find nothing, their results are
    // ignored, and the wait ends at one screen.
    ~SplitDisplay() { unplug(); }

    bool plug()
    {
        // The format is pixels/millimetres for width and height, then the offset: the right
        // monitor starts at x = 960 and ends at 960 + 960 = 1920.
        return xrandr({"--setmonitor", left, "960/254x1080/286+0+0", output_}) &&
               xrandr({"--setmonitor", right, "960/254x1080/286+960+0", "none"}) &&
               waitForScreenCount(2);
    }
    bool unplug()
    {
        // Neither result is checked, so the right monitor is deleted even if deleting the left one
        // fails.
        xrandr({"--delmonitor", left});
        xrandr({"--delmonitor", right});
        return waitForScreenCount(1);
    }

private:
    QString output_;
};

// Keyed by name, so comparing two maps does not depend on the order in which Qt lists the screens.
std::map<QString, std::optional<std::uint32_t>> numbersByName()
{
    std::map<QString, std::optional<std::uint32_t>> out;
    for (QScreen* s : QGuiApplication::screens())
        out[s->name()] = displayID(s);
    return out;
}

} // namespace

TEST(DisplayNumbers, MonitorsKeepTheirNumbersAcrossUnplugAndReplug)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    const auto [outputName, outputId] = firstOutput();
    ASSERT_FALSE(outputName.isEmpty());
    // The whole display is numbered by its output.
    EXPECT_EQ(displayID(QGuiApplication::primaryScreen()), outputId);

    SplitDisplay split(outputName);
    ASSERT_TRUE(split.plug());
    const auto first = numbersByName();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(first.at(left).has_value());
    ASSERT_TRUE(first.at(right).has_value());
    EXPECT_EQ(*first.at(left), outputId);
    EXPECT_NE(*first.at(left), *first.at(right));
    EXPECT_TRUE(*first.at(right) & DisplayNumbers::outputlessFlag);

    ASSERT_TRUE(split.unplug());
    ASSERT_TRUE(split.plug());
    // Map equality covers both names and both numbers at once.
    EXPECT_EQ(numbersByName(), first);
    ASSERT_TRUE(split.unplug());
    EXPECT_EQ(displayID(QGuiApplication::primaryScreen()), outputId);
}
