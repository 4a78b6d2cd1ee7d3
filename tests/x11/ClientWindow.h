#pragma once
// A window of another program: made on a connection of its own, override-redirect so that it
// lands exactly where asked, showing a fixed picture as its background so that it needs no
// drawing of its own. It takes the clicks on it, as a program's window does: a click that fell
// through to the desktop would open the window manager's menu, which holds the keyboard and the
// pointer until it is dismissed, and so would swallow the input of the tests after it.

#include <QColor>
#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>

namespace zevrin::test {

class ClientWindow
{
public:
    // A window filled with `colour`.
    ClientWindow(QRect geometry, QColor colour);
    // A window showing `picture` (RGB32, the window's size).
    ClientWindow(QRect geometry, const QImage& picture);
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    std::uint32_t id() const { return window_; }
    // Waits until the server shows it.
    bool waitUntilViewable();
    void unmap();

private:
    void create(QRect geometry, std::uint32_t background, std::uint32_t pixmap);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    std::uint32_t pixmap_ = 0;
};

} // namespace zevrin::test
