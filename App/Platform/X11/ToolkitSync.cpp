#include "Platform/X11/ToolkitSync.h"

#include "Platform/X11/OwnConnection.h"

#include <QCoreApplication>

namespace zevrin::X11 {

namespace {

struct NoAnswer
{
};

} // namespace

bool syncToolkit(std::chrono::steady_clock::time_point deadline)
{
    QCoreApplication::processEvents();
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    const unsigned int sequence = xcb_get_input_focus(c).sequence;
    try {
        // Flushes what Qt queued first.
        awaitReply<xcb_get_input_focus_reply_t, NoAnswer, NoAnswer>(c, sequence, deadline);
        QCoreApplication::processEvents();
        return true;
    } catch (const NoAnswer&) {
        // The answer may still come; nobody is left to take it.
        xcb_discard_reply(c, sequence);
        return false;
    }
}

} // namespace zevrin::X11
