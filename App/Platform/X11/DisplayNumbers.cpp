/*
 * Finds the number of a Qt screen by looking it up in RandR. With version 1.5 or later the
 * monitors are searched first, by name and then by geometry; if that finds nothing, or the server
 * is older, the outputs are searched by name. Nothing is cached: each lookup asks the server again
 * and waits for its replies.
 */
#include "Platform/X11/DisplayNumbers.h"

#include "Platform/X11/X11.h"

#include <QGuiApplication>
#include <QScreen>
#include <xcb/randr.h>

#include <algorithm>
#include <string>

namespace zevrin {

namespace DisplayNumbers {

// Outputs 66 and 63 give 63 in whatever order the server lists them. No outputs and name atom 300
// (0x12C) give 0x8000012C.
std::uint32_t numberForMonitor(const std::vector<std::uint32_t>& outputs, std::uint32_t nameAtom)
{
    if (!outputs.empty())
        return *std::min_element(outputs.begin(), outputs.end());
    return outputlessFlag | nameAtom;
}

} // namespace DisplayNumbers

namespace {

// The RandR version the server speaks, as 100 × major + minor; 0 without RandR.
int randrVersion(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return 0;
    X11::Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 6), nullptr));
    // Version 1.5 becomes 105, so versions compare as plain numbers. A failed query counts as no
    // RandR.
    return version ? static_cast<int>(version->major_version * 100 + version->minor_version) : 0;
}

// The native geometry of a screen, in device pixels.
QRect nativeGeometry(const QScreen* screen)
{
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return QRect(static_cast<int>(std::lround(g.x() * ratio)),
                 static_cast<int>(std::lround(g.y() * ratio)),
                 static_cast<int>(std::lround(g.width() * ratio)),
                 static_cast<int>(std::lround(g.height() * ratio)));
}

// RandR 1.5 monitors, which are what Qt makes its screens from: matched by name, else by
// geometry when exactly one monitor has the screen's.
std::optional<std::uint32_t> fromMonitors(xcb_connection_t* c, xcb_window_t root,
                                          const QScreen* screen)
{
    // The 1 asks for active monitors only.
    X11::Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return std::nullopt;
    const std::string name = screen->name().toStdString();
    const QRect geometry = nativeGeometry(screen);
    std::optional<std::uint32_t> byGeometry;
    // Counted because two monitors can cover the same rectangle, and then geometry cannot tell
    // which one is the screen.
    int geometryMatches = 0;
    // Each monitor record is followed by its own list of outputs, so records differ in length and
    // must be stepped through with the iterator, not indexed as an array.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        const xcb_randr_output_t* first = xcb_randr_monitor_info_outputs(m);
        const std::vector<std::uint32_t> outputs(first,
                                                 first + xcb_randr_monitor_info_outputs_length(m));
        const std::uint32_t number = DisplayNumbers::numberForMonitor(outputs, m->name);
        // A name match ends the search at once, while a geometry match is only remembered: a later
        // monitor with the right name still wins over an earlier one with the right rectangle.
        if (!name.empty() && X11::atomName(m->name) == name)
            return number;
        if (QRect(m->x, m->y, m->width, m->height) == geometry) {
            byGeometry = number;
            ++geometryMatches;
        }
    }
    if (geometryMatches == 1)
        return byGeometry;
    return std::nullopt;
}

// Older servers: Qt names its screens after the outputs.
std::optional<std::uint32_t> fromOutputs(xcb_connection_t* c, xcb_window_t root,
                                         const QScreen* screen)
{
    // The "current" request returns what the server already knows; the plain one may probe the
    // hardware, which is slow.
    X11::Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return std::nullopt;
    const std::string name = screen->name().toStdString();
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        // One round trip per output. An output whose details cannot be had is skipped, so that it
        // does not end the search for the others.
        X11::Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        if (!info)
            continue;
        // The name in the reply has no terminating zero, so the string must be built with its
        // length.
        const auto* bytes = xcb_randr_get_output_info_name(info.get());
        const std::string outputName(
            reinterpret_cast<const char*>(bytes),
            static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (outputName == name)
            return outputs[i];
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> displayID(const QScreen* screen)
{
    xcb_connection_t* c = X11::connection();
    const xcb_window_t root = X11::rootWindow();
    if (!screen || !c || !root)
        return std::nullopt;
    const int version = randrVersion(c);
    if (version < 102)
        return std::nullopt;
    if (version >= 105) {
        // No match here is not final: the search goes on with the outputs below.
        if (auto number = fromMonitors(c, root, screen))
            return number;
    }
    return fromOutputs(c, root, screen);
}

} // namespace zevrin
