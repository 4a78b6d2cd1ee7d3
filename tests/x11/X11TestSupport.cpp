#include "X11TestSupport.h"
#include "TapSync.h"

#include "Input/TapThread.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/OwnConnection.h"
#include "Platform/X11/X11.h"
#include "QtTestMain.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zevrin::test {

// These tests drive the real display: they start only inside the test desktop.
const NeedsTestDesktop needsTestDesktop;

namespace {

// Notes the sync messages as the application handles the events of its connection. Events
// arrive in the order the server sent them, so once a message is seen, every event sent
// before it has been handled too.
class SyncWatcher final : public QAbstractNativeEventFilter
{
public:
    SyncWatcher()
    {
        xcb_connection_t* c = X11::connection();
        window_ = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, X11::rootWindow(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        type_ = X11::atom("_ZEVRIN_TEST_SYNC");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != window_ || client->type != type_)
            return false;
        seen_ = client->data.data32[0];
        return true;
    }

    bool sync(int milliseconds)
    {
        xcb_connection_t* c = X11::connection();
        const std::uint32_t token = ++sent_;
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = type_;
        event.data.data32[0] = token;
        // With no event mask the message goes to the window's creator: this connection.
        xcb_send_event(c, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
        const bool arrived = QTest::qWaitFor([&] { return seen_ >= token; }, milliseconds);
        // Input the toolkit translated in the same pass is delivered to the widgets now.
        QCoreApplication::processEvents();
        return arrived;
    }

private:
    xcb_window_t window_ = 0;
    xcb_atom_t type_ = 0;
    std::uint32_t sent_ = 0;
    std::uint32_t seen_ = 0;
};

} // namespace

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    return QTest::qWaitFor(done, milliseconds);
}

bool syncWithServer(int milliseconds)
{
    if (!X11::connection())
        return false;
    static SyncWatcher watcher;
    return watcher.sync(milliseconds);
}

bool syncWithTaps(TapThread& taps)
{
    // The server has handled the fake input, so the events it made are on their way to the
    // tap connection.
    if (!syncWithServer())
        return false;
    // A reply reads everything the server sent before it; the tap loop hands what it read to
    // the handlers after the work item, so the second item runs after them, and its reply
    // means the server has handled what the handlers asked of it.
    const auto roundTrip = [&taps] {
        if (X11::TapConnection* connection = taps.connection())
            connection->pointerState();
    };
    taps.sync(roundTrip);
    taps.sync(roundTrip);
    return syncWithServer();
}

bool testDesktopHasCompositor()
{
    const char* compositor = std::getenv("ZEVRIN_TEST_COMPOSITOR");
    return !compositor || std::strcmp(compositor, "0") != 0;
}

bool xrandr(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void fakeMotion(QPoint global)
{
    xcb_test_fake_input(X11::connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                        X11::rootWindow(), static_cast<std::int16_t>(global.x()),
                        static_cast<std::int16_t>(global.y()), 0);
    syncWithServer();
}

void fakeButton(std::uint8_t type, std::uint8_t button)
{
    xcb_test_fake_input(X11::connection(), type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    syncWithServer();
}

void fakeKey(std::uint32_t keysym)
{
    xcb_connection_t* c = X11::connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    X11::Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    if (!map)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int i = 0; i < count * perCode; ++i) {
        if (syms[i] != keysym)
            continue;
        const auto code = static_cast<std::uint8_t>(first + i / perCode);
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        return;
    }
}

void click(QPoint global)
{
    fakeMotion(global);
    fakeButton(XCB_BUTTON_PRESS);
    fakeButton(XCB_BUTTON_RELEASE);
}

void dragThrough(const std::vector<QPoint>& points, std::uint8_t button)
{
    if (points.empty())
        return;
    fakeMotion(points.front());
    fakeButton(XCB_BUTTON_PRESS, button);
    for (std::size_t i = 1; i < points.size(); ++i)
        fakeMotion(points[i]);
    fakeButton(XCB_BUTTON_RELEASE, button);
}

std::vector<std::uint32_t> rootStack()
{
    xcb_connection_t* c = X11::connection();
    X11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, X11::rootWindow()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<std::uint32_t>(children,
                                      children + xcb_query_tree_children_length(tree.get()));
}

std::uint32_t topLevelOf(xcb_connection_t* c, std::uint32_t window)
{
    // A managed window sits in the window manager's frame.
    xcb_window_t top = window;
    for (int depth = 0; depth < 8; ++depth) {
        X11::Reply<xcb_query_tree_reply_t> up(
            xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!up || up->root == up->parent || up->parent == XCB_NONE)
            break;
        top = up->parent;
    }
    return top;
}

bool waitUntilGone(std::uint32_t topLevel)
{
    xcb_connection_t* c = X11::connection();
    return waitFor([&] {
        xcb_generic_error_t* error = nullptr;
        X11::Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, topLevel), &error));
        std::free(error);
        return !a;
    });
}

long stackPosition(std::uint32_t window)
{
    const xcb_window_t top = topLevelOf(X11::connection(), window);
    const auto stack = rootStack();
    const auto found = std::find(stack.begin(), stack.end(), top);
    return found == stack.end() ? -1 : found - stack.begin();
}

QColor screenPixel(QPoint at)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return shot.pixelColor(0, 0);
}

QImage screenArea(QRect global)
{
    // Straight from the root window: a toolkit grab counts its coordinates per screen.
    xcb_connection_t* c = X11::connection();
    X11::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, X11::rootWindow(),
                      static_cast<std::int16_t>(global.x()), static_cast<std::int16_t>(global.y()),
                      static_cast<std::uint16_t>(global.width()),
                      static_cast<std::uint16_t>(global.height()), ~0U),
        nullptr));
    if (!image || image->depth != 24)
        return {};
    const auto length = static_cast<qsizetype>(xcb_get_image_data_length(image.get()));
    if (length < qsizetype(global.width()) * global.height() * 4)
        return {};
    // Depth 24 comes as 32-bit words 0x00RRGGBB, rows without padding.
    return QImage(xcb_get_image_data(image.get()), global.width(), global.height(),
                  global.width() * 4, QImage::Format_RGB32)
        .copy();
}

struct ForeignWindow::Connection
{
    xcb_connection_t* c = nullptr;
    std::map<std::uint8_t, int> buttonPresses;
    int keyPresses = 0;

    void readEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_BUTTON_PRESS)
                ++buttonPresses[reinterpret_cast<xcb_button_press_event_t*>(event)->detail];
            else if (type == XCB_KEY_PRESS)
                ++keyPresses;
            std::free(event);
        }
    }
};

ForeignWindow::ForeignWindow(QRect geometry, QRgb colour, Managed managed)
    : connection_(new Connection)
{
    connection_->c = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = connection_->c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    const std::uint32_t values[] = {colour & 0xffffffu,
                                    managed == Managed::overrideRedirect ? 1u : 0u,
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(
        c, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(geometry.x()),
        static_cast<std::int16_t>(geometry.y()), static_cast<std::uint16_t>(geometry.width()),
        static_cast<std::uint16_t>(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
        values);
    xcb_flush(c);
}

ForeignWindow::~ForeignWindow()
{
    const std::uint32_t top = topLevelOf(connection_->c, window_);
    xcb_destroy_window(connection_->c, window_);
    xcb_flush(connection_->c);
    xcb_disconnect(connection_->c);
    delete connection_;
    waitUntilGone(top);
}

void ForeignWindow::map()
{
    xcb_map_window(connection_->c, window_);
    xcb_flush(connection_->c);
}

void ForeignWindow::raise()
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_->c, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_->c);
}

int ForeignWindow::buttonPresses(std::uint8_t button)
{
    connection_->readEvents();
    return connection_->buttonPresses[button];
}

int ForeignWindow::keyPresses()
{
    connection_->readEvents();
    return connection_->keyPresses;
}

void ForeignWindow::focus()
{
    xcb_set_input_focus(connection_->c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    xcb_flush(connection_->c);
}

SolidFloatingWindow::SolidFloatingWindow(int level, QRect geometry, QColor colour) : colour_(colour)
{
    FloatingWindow::make(this, level);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setGeometry(geometry);
}

void SolidFloatingWindow::repaintIn(QColor colour)
{
    colour_ = colour;
    repaint();
    QGuiApplication::sync();
}

void SolidFloatingWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), colour_);
}

namespace {

struct NoAnswer
{
};

// Whether the server answers a round trip on `c` within `milliseconds`: it does not while
// another client holds a server grab.
bool serverAnswers(xcb_connection_t* c, int milliseconds)
{
    const unsigned int sequence = xcb_get_input_focus(c).sequence;
    try {
        return X11::awaitReply<xcb_get_input_focus_reply_t, NoAnswer, NoAnswer>(
                   c, sequence,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)) !=
               nullptr;
    } catch (const NoAnswer&) {
        xcb_discard_reply(c, sequence);
        return false;
    }
}

// The state letter of a process ('T' once stopped), or 0 when it is gone.
char processState(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces and parentheses: the state follows the last one.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Waits until a signalled process has stopped; false if it did not within `milliseconds`.
bool waitUntilStopped(int pid, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    for (;;) {
        const char state = processState(pid);
        if (state == 'T' || state == 't')
            return true;
        if (state == 0 || deadline.hasExpired())
            return false;
        // The kernel stops it on its next return to user space: a moment, not a poll interval.
        QThread::yieldCurrentThread();
    }
}

} // namespace

StoppedCompositor::StoppedCompositor()
{
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "picom" ||
            !environment.open(QIODevice::ReadOnly) ||
            !environment.readAll().split('\0').contains(display))
            continue;
        if (const int pid = entry.toInt(); pid > 0) {
            stop(pid, QCoreApplication::applicationPid());
            return;
        }
    }
}

StoppedCompositor::StoppedCompositor(int pid, long long owner)
{
    if (pid > 0 && owner > 0)
        stop(pid, owner);
}

void StoppedCompositor::stop(int pid, long long owner)
{
    // Opened while the process still runs: connecting waits out a grab like any request.
    X11::Connection probe(xcb_connect(nullptr, nullptr));
    if (!probe || xcb_connection_has_error(probe.get()) != 0)
        return;
    // The watchdog is started first, so that no moment passes with the process stopped and
    // nobody outside this process to resume it. Started detached, it is no child of ours and
    // outlives us when we are killed together with our children.
    qint64 watchdog = 0;
    const QString script =
        QStringLiteral("timeout %1 tail -s 0.1 --pid=\"$1\" -f /dev/null; kill -CONT \"$2\"");
    if (!QProcess::startDetached(QStringLiteral("sh"),
                                 {QStringLiteral("-c"), script.arg(longestSeconds),
                                  QStringLiteral("compositor-watchdog"), QString::number(owner),
                                  QString::number(pid)},
                                 {}, &watchdog) ||
        watchdog <= 0)
        return;
    watchdog_ = watchdog;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::kill(pid, SIGSTOP) != 0)
            break;
        // Two round trips: a grab the process had asked for before it stopped is in effect
        // by the second at the latest.
        if (waitUntilStopped(pid, 2000) && serverAnswers(probe.get(), 500) &&
            serverAnswers(probe.get(), 500)) {
            pid_ = pid;
            return;
        }
        ::kill(pid, SIGCONT);
        // Resumed, it finishes what it held the grab for and lets go.
        serverAnswers(probe.get(), 2000);
    }
    ::kill(pid, SIGCONT);
}

StoppedCompositor::~StoppedCompositor()
{
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
    // Its resuming is done: ended now, it cannot resume a process stopped again after us.
    if (watchdog_ > 0)
        ::kill(static_cast<pid_t>(watchdog_), SIGKILL);
}

ServerGrabHolder::ServerGrabHolder(std::optional<std::chrono::milliseconds> letGoAfter)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        xcb_grab_server(c);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const char grabbed = 'g';
        if (::write(ready[1], &grabbed, 1) != 1)
            ::_exit(1);
        if (letGoAfter) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, static_cast<int>(letGoAfter->count()));
            xcb_ungrab_server(c);
            xcb_flush(c);
        }
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char grabbed = 0;
    holding_ = pid_ > 0 && ::read(ready[0], &grabbed, 1) == 1 && grabbed == 'g';
    ::close(ready[0]);
}

void ServerGrabHolder::release()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

int countOf(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff) ? 1 : 0;
    return n;
}

} // namespace zevrin::test
