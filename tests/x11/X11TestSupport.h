#pragma once
// What the tests on the real display share: waiting for the server and the toolkit to catch
// up, the real pointer driven through XTest, and xrandr for making monitors.
//
// Nothing here sleeps for a fixed time. A test waits for what it expects (`waitFor`), and
// after input it has sent, for the toolkit to have handled it (`syncWithServer`): slow
// machines only make the tests slower, never wrong.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace zevrin::test {

// Processes events until `done` answers true or the time runs out; gives the last answer.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000);

// Returns once the X server has handled every request sent so far and the application has
// handled every event the server sent before that (the pointer moves XTest made, the
// exposures of a mapped window). False if that did not happen within `milliseconds`.
bool syncWithServer(int milliseconds = 5000);

// Whether scripts/test-env started the desktop with a compositor (ZEVRIN_TEST_COMPOSITOR).
bool testDesktopHasCompositor();

// Runs xrandr with fixed arguments (no shell); true when it succeeded.
bool xrandr(const QStringList& arguments);

// Moves the real pointer; returns once the application has seen the motion.
void fakeMotion(QPoint global);
// Presses (XCB_BUTTON_PRESS) or releases a mouse button: 1 the left one, 3 the right one.
void fakeButton(std::uint8_t type, std::uint8_t button = 1);
// Presses and releases the key that types `keysym` (an X keysym such as 0xff1b for Escape).
void fakeKey(std::uint32_t keysym);
// Moves the real pointer there and clicks the left button.
void click(QPoint global);
// A drag with the real pointer; each step arrives as its own motion event.
void dragThrough(const std::vector<QPoint>& points, std::uint8_t button = 1);

// The children of the root window from bottom to top.
std::vector<std::uint32_t> rootStack();
// The child of the root that holds `window` (the window manager's frame around it, or the window
// itself), asked on connection `c`; the window itself when it is gone.
std::uint32_t topLevelOf(xcb_connection_t* c, std::uint32_t window);
// Waits until `topLevel` no longer exists. The window manager takes a closed program's frame away
// only a moment after the program's window went; a test that closes one waits for that, so the
// empty frame cannot cover the windows of the test after it. Until the frame is destroyed the
// window manager may still act on the closed window's id, which the server hands out again to
// the next program that connects: it once unmapped a later test's window of the same id.
bool waitUntilGone(std::uint32_t topLevel);
// Position among the root's children, bottom = 0, of a window or of the frame holding it; -1
// when it is not there.
long stackPosition(std::uint32_t window);
// One pixel of the screen as shown (the compositor's output when one runs).
QColor screenPixel(QPoint at);
// A rectangle of the screen as shown, in global coordinates whatever the monitors.
QImage screenArea(QRect global);

// A window of another program: its own connection to the server, a solid colour, mapped and
// raised when asked. Managed by the window manager unless made override-redirect.
class ForeignWindow
{
public:
    enum class Managed { byWindowManager, overrideRedirect };
    ForeignWindow(QRect geometry, QRgb colour, Managed managed = Managed::byWindowManager);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint32_t id() const { return window_; }
    void map();
    void raise();
    void focus();
    // The presses of a mouse button and of keys the window has received so far.
    int buttonPresses(std::uint8_t button);
    int keyPresses();

private:
    struct Connection;
    Connection* connection_;
    std::uint32_t window_ = 0;
};

// One of the application's own floating windows at a level, painted in one opaque colour, so it
// looks the same with and without a compositor.
class SolidFloatingWindow : public QWidget
{
public:
    SolidFloatingWindow(int level, QRect geometry, QColor colour);
    // Paints the new colour at once and waits until the server has it.
    void repaintIn(QColor colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
};

// The compositing manager of this test's display, stopped until the end of the scope: the
// screen then keeps showing what it showed, whatever the windows draw. The tests that use the
// display run one at a time, so no other test sees it stopped.
//
// A stopped compositor must never stop the desktop. It takes a server grab now and then (to
// catch up with new windows), and stopped while holding one it would block every other client,
// this test's own included, until resumed. So it is stopped only where it holds none: once it
// has stopped, a round trip on another connection must come back, or it is resumed, let go and
// tried again. And a watchdog process outside the test resumes it when the scope ends, when
// the test process dies (killed at its time limit, say), or `longestSeconds` after the stop,
// whichever comes first.
class StoppedCompositor
{
public:
    static constexpr int longestSeconds = 10;

    // The desktop's compositor (picom on this test's display), resumed at the latest when this
    // process ends.
    StoppedCompositor();
    // Any process of this user, resumed at the latest when process `owner` ends: for the tests
    // of this type.
    StoppedCompositor(int pid, long long owner);
    ~StoppedCompositor();
    StoppedCompositor(const StoppedCompositor&) = delete;
    StoppedCompositor& operator=(const StoppedCompositor&) = delete;
    bool stopped() const { return pid_ > 0; }

private:
    void stop(int pid, long long owner);

    int pid_ = 0;
    long long watchdog_ = 0;
};

// Another client, a process of its own, that takes a server grab as a compositor does to catch
// up with new windows: the server then answers nobody else and takes no new client in. The
// constructor returns once the grab is in effect. The client holds it until released (as a
// compositor stopped in the middle of one does), or lets go by itself after `letGoAfter`.
class ServerGrabHolder
{
public:
    explicit ServerGrabHolder(std::optional<std::chrono::milliseconds> letGoAfter = std::nullopt);
    ~ServerGrabHolder() { release(); }
    ServerGrabHolder(const ServerGrabHolder&) = delete;
    ServerGrabHolder& operator=(const ServerGrabHolder&) = delete;

    int pid() const { return pid_; }
    bool holding() const { return holding_; }
    // Ends the client, and with its connection the grab.
    void release();

private:
    int pid_ = 0;
    bool holding_ = false;
};

// How many pixels of `image` have exactly that colour (alpha ignored).
int countOf(const QImage& image, QColor colour);

} // namespace zevrin::test
