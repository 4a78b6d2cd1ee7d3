#include "X11TestSupport.h"

#include "Platform/X11/X11.h"
#include "QtTestMain.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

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

void fakeButton(std::uint8_t type)
{
    xcb_test_fake_input(X11::connection(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    syncWithServer();
}

void click(QPoint global)
{
    fakeMotion(global);
    fakeButton(XCB_BUTTON_PRESS);
    fakeButton(XCB_BUTTON_RELEASE);
}

void dragThrough(const std::vector<QPoint>& points)
{
    if (points.empty())
        return;
    fakeMotion(points.front());
    fakeButton(XCB_BUTTON_PRESS);
    for (std::size_t i = 1; i < points.size(); ++i)
        fakeMotion(points[i]);
    fakeButton(XCB_BUTTON_RELEASE);
}

} // namespace zevrin::test
