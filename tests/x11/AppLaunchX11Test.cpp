// The real program on the test desktop: started as a user starts it, driven with the real
// pointer and keyboard, and looked at through the window tree, its log and the screen.

#include "../media/FixtureWriter.h"
#include "KeyboardTestSupport.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace X11 = zevrin::X11;
using namespace zevrin::test;

namespace {

// --- The window tree ---------------------------------------------------------------------------

std::vector<xcb_window_t> children(xcb_window_t window)
{
    xcb_connection_t* c = X11::connection();
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (reply == nullptr)
        return out;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    out.assign(list, list + xcb_query_tree_children_length(reply));
    free(reply);
    return out;
}

std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type)
{
    xcb_connection_t* c = X11::connection();
    std::vector<std::uint32_t> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, X11::atom(property), type, 0, 64), nullptr);
    if (reply == nullptr)
        return out;
    if (reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return out;
}

std::string wmClass(xcb_window_t window)
{
    xcb_connection_t* c = X11::connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    if (reply == nullptr)
        return {};
    std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

bool viewable(xcb_window_t window)
{
    xcb_connection_t* c = X11::connection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return shown;
}

QRect rootGeometry(xcb_window_t window)
{
    xcb_connection_t* c = X11::connection();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, X11::rootWindow(), 0, 0), nullptr);
    QRect rect;
    if (g != nullptr && t != nullptr)
        rect = QRect(t->dst_x, t->dst_y, g->width, g->height);
    free(g);
    free(t);
    return rect;
}

void walk(xcb_window_t window, const std::function<void(xcb_window_t)>& visit)
{
    for (xcb_window_t child : children(window)) {
        visit(child);
        walk(child, visit);
    }
}

// The viewable windows of a process (every toolkit window carries its process id).
std::set<xcb_window_t> shownWindowsOf(qint64 pid, xcb_window_t under = 0)
{
    std::set<xcb_window_t> out;
    walk(under != 0 ? under : X11::rootWindow(), [&](xcb_window_t w) {
        const auto ids = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!ids.empty() && ids[0] == static_cast<std::uint32_t>(pid) && viewable(w))
            out.insert(w);
    });
    return out;
}

// Whether the program's full-screen overlay takes the pointer: its input region covers the
// screen in draw mode and is empty otherwise.
bool overlayTakesInput(qint64 pid)
{
    xcb_connection_t* c = X11::connection();
    for (xcb_window_t w : shownWindowsOf(pid)) {
        if (rootGeometry(w).width() < 1000)
            continue;
        xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr);
        if (reply == nullptr)
            continue;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
        bool covers = false;
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            covers = covers || rects[i].width * rects[i].height > 1000 * 500;
        free(reply);
        if (covers)
            return true;
    }
    return false;
}

// The tray's own window, into which status icons are embedded.
xcb_window_t trayPanel()
{
    xcb_window_t found = 0;
    walk(X11::rootWindow(), [&](xcb_window_t w) {
        if (found == 0 && wmClass(w).rfind("panel trayer", 0) == 0)
            found = w;
    });
    return found;
}

// --- The program -------------------------------------------------------------------------------

// One copy of the program with a private home: its own settings, runtime and temporary folders,
// its log (ZEVRIN_LOG=debug) collected from stderr.
class RunningApp
{
public:
    explicit RunningApp(const QString& root) : root_(root)
    {
        for (const char* sub : {"config/zevrin", "runtime", "tmp", "home", "data"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        ::chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
        // No tour, and the toolbar starts hidden so that showing it can be seen.
        QFile settings(root + "/config/zevrin/settings.json");
        settings.open(QIODevice::WriteOnly);
        settings.write(R"({"firstRun": false, "toolbarVisible": false})");
        settings.close();
        process_.setProcessEnvironment(environment());
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { log_ += process_.readAllStandardError(); });
    }
    ~RunningApp()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEVRIN_LOG", "debug");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", root_ + "/config");
        env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
        env.insert("XDG_DATA_HOME", root_ + "/data");
        env.insert("TMPDIR", root_ + "/tmp");
        env.insert("HOME", root_ + "/home");
        return env;
    }

    // Without arguments: "--no-tour" would make it a self-test run, which never serves later
    // launches ("firstRun" is false instead).
    bool start()
    {
        process_.start(QStringLiteral(ZEVRIN_BINARY), {});
        return process_.waitForStarted(5000) && waitForLog("app: launched", 15000);
    }

    bool waitForLog(const QByteArray& line, int milliseconds = 5000)
    {
        return waitFor([&] { return log_.contains(line); }, milliseconds);
    }
    const QByteArray& log() const { return log_; }
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }
    QString root() const { return root_; }

    // A second launch with the same home; its exit code, or -1 when it did not end by itself.
    // It hands over and ends without waiting for anything, but on a busy machine merely
    // starting a Qt program can take seconds, so the limit only tells a copy that stays
    // running from one that ends.
    int launchAgain(const QStringList& arguments, const QString& workingFolder)
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setWorkingDirectory(workingFolder);
        second.start(QStringLiteral(ZEVRIN_BINARY), arguments);
        const bool ended = waitFor([&] { return second.state() == QProcess::NotRunning; }, 30000);
        if (!ended) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

private:
    QString root_;
    QProcess process_;
    QByteArray log_;
};

class AppLaunch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<RunningApp>(home.path());
        ASSERT_TRUE(app->start()) << app->log().toStdString();
    }

    QTemporaryDir home;
    std::unique_ptr<RunningApp> app;
};

// Whether the process has a shared object whose file name begins with `name` mapped.
bool hasLoaded(qint64 pid, const QString& name)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(("/" + name).toUtf8());
}

constexpr QRgb wallpaper = 0x3060c0;
constexpr QRgb penRed = 0xe81123;

bool near(QColor a, QRgb b)
{
    const QColor c = QColor::fromRgb(b);
    return std::abs(a.red() - c.red()) < 40 && std::abs(a.green() - c.green()) < 40 &&
           std::abs(a.blue() - c.blue()) < 40;
}

} // namespace

TEST_F(AppLaunch, TheRealProgramShowsItsTrayIconAndEndsCleanlyOnSigterm)
{
    ASSERT_TRUE(app->waitForLog("app: status item shown")) << app->log().toStdString();
    const xcb_window_t tray = trayPanel();
    ASSERT_NE(tray, 0u) << "the test desktop has a tray";
    EXPECT_TRUE(waitFor([&] { return !shownWindowsOf(app->pid(), tray).empty(); }))
        << "the icon is embedded in the tray";
    const QString socket = app->root() + "/runtime/zevrin/instance";
    EXPECT_TRUE(QFileInfo::exists(socket));

    // The limit only tells a program that hangs on the signal from one that ends: on a busy
    // machine a clean Qt shutdown alone has taken over two seconds.
    ::kill(static_cast<pid_t>(app->pid()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return app->process().state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process().exitCode(), 0) << app->log().toStdString();
    EXPECT_TRUE(app->log().contains("app: quitting"));

    // Nothing temporary is left behind: no socket, no temporary files, no half-written settings.
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_TRUE(
        QDir(app->root() + "/tmp").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    const QStringList settingsFiles =
        QDir(app->root() + "/config/zevrin").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(settingsFiles, QStringList{"settings.json"});
}

TEST_F(AppLaunch, ASecondLaunchEndsAtOnceAndTheFirstShowsItsToolbar)
{
    const std::set<xcb_window_t> before = shownWindowsOf(app->pid());
    EXPECT_EQ(app->launchAgain({}, home.path()), 0);
    ASSERT_TRUE(app->waitForLog("toolbar: shown for a later launch")) << app->log().toStdString();
    EXPECT_TRUE(waitFor([&] {
        const std::set<xcb_window_t> now = shownWindowsOf(app->pid());
        return std::ranges::any_of(now, [&](xcb_window_t w) { return before.count(w) == 0; });
    })) << "a new window of the first copy shows: the toolbar";
    EXPECT_EQ(app->process().state(), QProcess::Running);
}

TEST_F(AppLaunch, ADrawingFileOfASecondLaunchReachesTheRunningCopy)
{
    QFile drawing(home.filePath("plan.zevrin"));
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write(R"({"version": 1, "pages": []})");
    drawing.close();
    // Given relative to the second launch's working folder; the running copy gets it absolute.
    EXPECT_EQ(app->launchAgain({"notes.txt", "plan.zevrin"}, home.path()), 0);
    const QByteArray expected = "open drawing: " + QFile::encodeName(drawing.fileName());
    EXPECT_TRUE(app->waitForLog(expected)) << app->log().toStdString();
}

// The program's window titled `title`, shown or not; 0 when it has none.
xcb_window_t windowTitled(qint64 pid, const std::string& title)
{
    xcb_connection_t* c = X11::connection();
    xcb_window_t found = 0;
    walk(X11::rootWindow(), [&](xcb_window_t w) {
        const auto ids = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (found != 0 || ids.empty() || ids[0] != static_cast<std::uint32_t>(pid))
            return;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, w, X11::atom("_NET_WM_NAME"), X11::atom("UTF8_STRING"), 0, 64),
            nullptr);
        if (reply == nullptr)
            return;
        const std::string name(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        if (name == title)
            found = w;
    });
    return found;
}

// Asks the window manager to minimise `window`, as its title bar's button does.
void minimise(xcb_window_t window)
{
    xcb_connection_t* c = X11::connection();
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = X11::atom("WM_CHANGE_STATE");
    message.data.data32[0] = 3; // IconicState
    xcb_send_event(c, 0, X11::rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

TEST_F(AppLaunch, AMovieToEditOfASecondLaunchOpensInTheRunningCopy)
{
    zevrin::test::FixtureMovie fixture;
    zevrin::test::FixtureVideo video;
    video.seconds = 2;
    video.paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            std::fill_n(luma + y * stride, 320, std::uint8_t(40 + index));
    };
    fixture.video = video;
    zevrin::test::writeFixtureMovie(home.filePath("take.mp4").toStdString(), fixture);

#if ZEVRIN_LAZY_LIBRARIES
    // The media libraries load on first use, not with the toolbar.
    for (const char* library : {"libavformat", "libavcodec", "libtesseract", "libpulse"})
        EXPECT_FALSE(hasLoaded(app->pid(), library)) << library;
#endif
    // Given relative to the second launch's working folder, as a user types it.
    EXPECT_EQ(app->launchAgain({"--edit", "take.mp4"}, home.path()), 0);
    xcb_window_t editor = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            editor = windowTitled(app->pid(), "Edit recording");
            return editor != 0 && viewable(editor);
        },
        20000))
        << app->log().toStdString();
    EXPECT_TRUE(hasLoaded(app->pid(), "libavformat"));

    // Asked for again while minimised, the same window comes back.
    minimise(editor);
    ASSERT_TRUE(waitFor([&] { return !viewable(editor); })) << "the window manager minimised it";
    EXPECT_EQ(app->launchAgain({"--edit", home.filePath("take.mp4")}, home.path()), 0);
    EXPECT_TRUE(waitFor([&] { return viewable(editor); }, 20000)) << app->log().toStdString();
    EXPECT_EQ(windowTitled(app->pid(), "Edit recording"), editor);
    EXPECT_EQ(app->process().state(), QProcess::Running);
}

TEST_F(AppLaunch, ClickingTheTrayIconOpensTheStatusMenu)
{
    ASSERT_TRUE(app->waitForLog("app: status item shown"));
    const xcb_window_t tray = trayPanel();
    ASSERT_NE(tray, 0u);
    std::set<xcb_window_t> icons;
    ASSERT_TRUE(waitFor([&] {
        icons = shownWindowsOf(app->pid(), tray);
        return !icons.empty();
    }));
    const QRect icon = rootGeometry(*icons.begin());
    ASSERT_FALSE(icon.isEmpty());

    // The menu is a new window of the program, taller than the 22 items' worth of text.
    const std::set<xcb_window_t> before = shownWindowsOf(app->pid());
    auto menuShown = [&] {
        for (xcb_window_t w : shownWindowsOf(app->pid())) {
            const QRect r = rootGeometry(w);
            if (before.count(w) == 0 && r.height() > 200 && r.width() < 800)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(menuShown());
    click(icon.center());
    EXPECT_TRUE(waitFor(menuShown)) << app->log().toStdString();
    fakeKey(Keys::escape, true);
    fakeKey(Keys::escape, false);
    EXPECT_TRUE(waitFor([&] { return !menuShown(); }));
}

TEST_F(AppLaunch, CtrlAltDDrawsAndCtrlAltDAgainLeavesDrawMode)
{
    constexpr std::uint32_t keyD = 'd';
    tapChord({Keys::controlLeft, Keys::altLeft, keyD});
    ASSERT_TRUE(app->waitForLog("drawMode true")) << app->log().toStdString();
    ASSERT_TRUE(waitFor([&] { return overlayTakesInput(app->pid()); }));

    std::vector<QPoint> stroke;
    for (int x = 400; x <= 700; x += 10)
        stroke.push_back(QPoint(x, 400));
    dragThrough(stroke);
    // Without a compositor the overlay's 32-bit pixels are not part of the root window's
    // picture, so only the input region can be looked at there.
    const bool pixels = testDesktopHasCompositor();
    if (pixels) {
        EXPECT_TRUE(waitFor([] { return near(screenPixel(QPoint(550, 400)), penRed); }))
            << "the drag drew in the pen colour";
    }

    tapChord({Keys::controlLeft, Keys::altLeft, keyD});
    ASSERT_TRUE(app->waitForLog("drawMode false")) << app->log().toStdString();
    ASSERT_TRUE(waitFor([&] { return !overlayTakesInput(app->pid()); }));
    for (QPoint& p : stroke)
        p.setY(600);
    dragThrough(stroke);
    if (!pixels)
        return;
    // Out of draw mode the overlay lets the drag through: nothing new is drawn, the old ink stays.
    EXPECT_FALSE(waitFor([] { return near(screenPixel(QPoint(550, 600)), penRed); }, 700));
    EXPECT_TRUE(near(screenPixel(QPoint(550, 600)), wallpaper));
    EXPECT_TRUE(near(screenPixel(QPoint(550, 400)), penRed));
}

namespace {

// A second, private display with nothing on it, for a desktop whose tray starts late. Every
// process it starts (the display, the tray) ends with it.
class BareDisplay
{
public:
    BareDisplay()
    {
        int n = 150;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
               QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            ++n;
        name_ = QStringLiteral(":%1").arg(n);
        server_.start("Xvfb", {name_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        server_.waitForStarted(5000);
        waitFor([this] { return connect(); }, 10000);
    }
    ~BareDisplay()
    {
        if (c_ != nullptr)
            xcb_disconnect(c_);
        for (QProcess* p : {&tray_, &server_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    bool ready() const { return c_ != nullptr; }
    const QString& name() const { return name_; }

    // A tray as the test desktop starts it.
    bool startTray()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name_);
        tray_.setProcessEnvironment(env);
        tray_.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                               "--height", "24", "--SetDockType", "true", "--SetPartialStrut",
                               "false", "--transparent", "false", "--expand", "true"});
        return tray_.waitForStarted(5000);
    }

    // The viewable windows of process `pid` inside the tray's panel.
    int iconsOf(qint64 pid)
    {
        int count = 0;
        visit(root(), false, pid, count);
        return count;
    }

private:
    bool connect()
    {
        xcb_connection_t* c = xcb_connect(name_.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            return false;
        }
        c_ = c;
        return true;
    }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    std::string property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type) const
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, type, 0, 64), nullptr);
        if (reply == nullptr)
            return {};
        std::string out(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return out;
    }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return out;
    }

    void visit(xcb_window_t window, bool inTray, qint64 pid, int& count)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        if (tree == nullptr)
            return;
        const xcb_window_t* list = xcb_query_tree_children(tree);
        const std::vector<xcb_window_t> kids(list, list + xcb_query_tree_children_length(tree));
        free(tree);
        for (xcb_window_t w : kids) {
            const bool tray =
                inTray || property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).rfind("panel", 0) == 0;
            const std::string ids = property(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            std::uint32_t id = 0;
            if (ids.size() >= 4)
                std::memcpy(&id, ids.data(), 4);
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            const bool shown = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (tray && shown && id == static_cast<std::uint32_t>(pid))
                ++count;
            visit(w, tray, pid, count);
        }
    }

    QString name_;
    QProcess server_;
    QProcess tray_;
    xcb_connection_t* c_ = nullptr;
};

} // namespace

TEST(StatusMenu, TheIconJoinsATrayThatStartsAfterTheProgram)
{
    // At login the program may well start before the panel that holds the tray.
    BareDisplay display;
    ASSERT_TRUE(display.ready());
    QTemporaryDir home;
    RunningApp app(home.path());
    QProcessEnvironment env = app.environment();
    env.insert("DISPLAY", display.name());
    app.process().setProcessEnvironment(env);
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    EXPECT_TRUE(app.log().contains("no system tray")) << app.log().toStdString();

    ASSERT_TRUE(display.startTray());
    EXPECT_TRUE(waitFor([&] { return display.iconsOf(app.pid()) > 0; }, 10000))
        << "the icon is embedded in the tray that came later\n"
        << app.log().toStdString();
}
