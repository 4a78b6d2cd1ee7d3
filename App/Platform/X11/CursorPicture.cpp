/*
 * Asks the X server for the pointer's present picture and hot spot and hands them back as a Qt
 * image that owns its pixels. XFixes is checked before the first request; a failure at any step
 * gives nothing.
 */
#include "Platform/X11/CursorPicture.h"

#include "Platform/X11/X11.h"

#include <xcb/xfixes.h>

namespace zevrin::X11 {

namespace {

bool xfixesReady(xcb_connection_t* c)
{
    // Asked once: the server's extensions do not change while it runs.
    static const bool ready = [c] {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (ext == nullptr || ext->present == 0)
            return false;
        // XFixes expects a client to state its version before it uses the extension; the cursor
        // image request exists since version 1.
        Reply<xcb_xfixes_query_version_reply_t> version{
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr)};
        return version != nullptr && version->major_version >= 1;
    }();
    return ready;
}

} // namespace

std::optional<CursorPicture> currentCursor()
{
    xcb_connection_t* c = connection();
    if (c == nullptr || !xfixesReady(c))
        return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_reply_t> reply{
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr)};
    if (!reply || reply->width == 0 || reply->height == 0)
        return std::nullopt;
    // One 32-bit value per pixel without row padding, so a picture 24 pixels wide has rows of 96
    // bytes.
    const auto* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    // Copied: the reply's buffer goes with it.
    QImage image = QImage(reinterpret_cast<const uchar*>(pixels), reply->width, reply->height,
                          reply->width * 4, QImage::Format_ARGB32_Premultiplied)
                       .copy();
    return CursorPicture{std::move(image), QPoint(reply->xhot, reply->yhot)};
}

} // namespace zevrin::X11
