/*
 * Opens a connection to the X server for one window, creates that window with a flat colour or a
 * pixmap as its background, and maps it. Both constructors end in create(), which only sends the
 * requests, so a caller that needs the window on screen calls waitUntilViewable() next.
 * Destruction drops the connection, then waits for the top-level window to go.
 */
#include "ClientWindow.h"

#include "X11TestSupport.h"

#include <cstdlib>
#include <vector>

namespace zevrin::test {

ClientWindow::ClientWindow(QRect geometry, QColor colour)
{
    c_ = xcb_connect(nullptr, nullptr);
    // The mask drops the alpha byte: opaque red, 0xffff0000, becomes the pixel 0x00ff0000.
    create(geometry, colour.rgb() & 0x00ffffffu, XCB_NONE);
}

ClientWindow::ClientWindow(QRect geometry, const QImage& picture)
{
    c_ = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    // RGB32 takes four bytes a pixel with no padding between rows, so a row 200 pixels wide is the
    // 800 bytes sent below.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    pixmap_ = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen->root_depth, pixmap_, screen->root,
                      static_cast<std::uint16_t>(rgb.width()),
                      static_cast<std::uint16_t>(rgb.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pixmap_, 0, nullptr);
    // Row by row, so that no request grows past the server's limit.
    for (int y = 0; y < rgb.height(); ++y)
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc,
                      static_cast<std::uint16_t>(rgb.width()), 1, 0, static_cast<std::int16_t>(y),
                      0, screen->root_depth, static_cast<std::uint32_t>(rgb.width() * 4),
                      rgb.constScanLine(y));
    xcb_free_gc(c_, gc);
    create(geometry, 0, pixmap_);
}

void ClientWindow::create(QRect geometry, std::uint32_t background, std::uint32_t pixmap)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    // The server reads the values in ascending order of the mask bits: background,
    // override-redirect, event mask. A new attribute has to go in at its bit's place in both
    // lists.
    const std::uint32_t mask = (pixmap != XCB_NONE ? XCB_CW_BACK_PIXMAP : XCB_CW_BACK_PIXEL) |
                               XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // The clicks are never read: selecting them only keeps them from the desktop beneath.
    const std::uint32_t values[] = {pixmap != XCB_NONE ? pixmap : background, 1,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(
        c_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(geometry.x()),
        static_cast<std::int16_t>(geometry.y()), static_cast<std::uint16_t>(geometry.width()),
        static_cast<std::uint16_t>(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, mask, values);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
}

ClientWindow::~ClientWindow()
{
    // Looked up before the destroy, because the server cannot answer for a window that is gone.
    const std::uint32_t top = window_ != 0 ? topLevelOf(c_, window_) : 0;
    if (window_ != 0)
        xcb_destroy_window(c_, window_);
    if (pixmap_ != 0)
        xcb_free_pixmap(c_, pixmap_);
    xcb_flush(c_);
    xcb_disconnect(c_);
    if (top != 0)
        waitUntilGone(top);
}

bool ClientWindow::waitUntilViewable()
{
    return waitFor([this] {
        auto* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr);
        // A failed request gives a null reply, which counts as not viewable; free() accepts null.
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    });
}

void ClientWindow::unmap()
{
    xcb_unmap_window(c_, window_);
    // xcb buffers requests, so without the flush the unmap could stay unsent.
    xcb_flush(c_);
}

} // namespace zevrin::test
