// Window content streams over the real X server: another client's window, managed by the
// window manager (so the capture includes its frame), shows pictures set as its background;
// the stream must follow its changes and its size, and a scrolled page must come out as a
// shift. Run with and without the compositor.

#include "Platform/X11/WindowList.h"
#include "Platform/X11/WindowPixmapStream.h"
#include "StickyInk/WindowStream.h"
#include "X11TestSupport.h"

#include "core/Sticky/SyntheticPage.h"

#include <QImage>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zevrin;
using namespace zevrin::test;

namespace {

// A window of another client that shows a picture as its background, so the server paints it
// without any drawing code of ours.
class PictureWindow
{
public:
    enum class Frame { byWindowManager, none };

    PictureWindow(int x, int y, int width, int height, Frame frame = Frame::byWindowManager)
        : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, frame == Frame::none ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root,
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const std::string title = "zevrin stream test";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~PictureWindow()
    {
        if (pixmap_)
            xcb_free_pixmap(c_, pixmap_);
        xcb_destroy_window(c_, window_);
        xcb_disconnect(c_);
    }
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

    std::uint32_t id() const { return window_; }

    // Shows an RGB32 picture from the window's top-left corner.
    void show(const QImage& picture)
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen_->root_depth, pixmap, window_,
                          static_cast<std::uint16_t>(picture.width()),
                          static_cast<std::uint16_t>(picture.height()));
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, 0, nullptr);
        // In bands, to stay below the largest request the server takes.
        for (int top = 0; top < picture.height(); top += 32) {
            const int rows = std::min(32, picture.height() - top);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                          static_cast<std::uint16_t>(picture.width()),
                          static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
                          screen_->root_depth,
                          static_cast<std::uint32_t>(rows * picture.bytesPerLine()),
                          picture.constScanLine(top));
        }
        xcb_free_gc(c_, gc);
        xcb_change_window_attributes(c_, window_, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
        if (pixmap_)
            xcb_free_pixmap(c_, pixmap_);
        pixmap_ = pixmap;
        sync();
    }

    void resize(int width, int height)
    {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height)};
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_window_t window_ = 0;
    xcb_pixmap_t pixmap_ = 0;
};

QImage pictureOf(const synthetic::Image& image)
{
    QImage out(image.w, image.h, QImage::Format_RGB32);
    for (int y = 0; y < image.h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.w; ++x) {
            const int grey = std::min<int>(16 * static_cast<int>(image.at(x, y) & 0xFF), 255);
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return out;
}

QImage plain(int width, int height, QRgb colour)
{
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(colour);
    return out;
}

// The window's capture size as the window list gives its bounds (scale 1 on this display).
std::optional<StreamSize> sizeOf(WindowList& list, std::uint32_t window)
{
    for (const ListedWindow& w : list.read({}))
        if (w.id() == window && w.onScreen)
            return StreamSize{static_cast<int>(w.bounds.width()),
                              static_cast<int>(w.bounds.height()), 1};
    return std::nullopt;
}

struct Received
{
    std::mutex mutex;
    std::vector<ContentFrame> frames; // guarded by mutex
    bool stopped = false;             // guarded by mutex
    bool failing = false;             // guarded by mutex: handling a frame throws

    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    std::optional<ContentFrame> lastChange()
    {
        std::lock_guard lock(mutex);
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (!it->settled)
                return *it;
        return std::nullopt;
    }
};

struct StreamOnWindow
{
    WindowList list;
    Received received;
    std::unique_ptr<PictureWindow> window;
    std::unique_ptr<WindowStream> stream;
    StreamSize size;

    void open(int width, int height, const QImage& picture,
              PictureWindow::Frame frame = PictureWindow::Frame::byWindowManager)
    {
        window = std::make_unique<PictureWindow>(200, 150, width, height, frame);
        window->show(picture);
        if (frame == PictureWindow::Frame::none) {
            size = {width, height, 1}; // the window list leaves out unmanaged windows
        } else {
            std::optional<StreamSize> listed;
            ASSERT_TRUE(waitFor([&] { return (listed = sizeOf(list, window->id())).has_value(); }));
            size = *listed;
        }
        ASSERT_TRUE(syncWithServer());
        stream = std::make_unique<WindowStream>(
            std::make_unique<WindowPixmapStream>(window->id(), size.w, size.h), size,
            Clock::system(),
            [this](ContentFrame delivered, double) {
                std::lock_guard lock(received.mutex);
                if (received.failing)
                    throw std::runtime_error("test: this frame cannot be handled");
                received.frames.push_back(std::move(delivered));
            },
            [this] {
                std::lock_guard lock(received.mutex);
                received.stopped = true;
            });
        stream->start();
    }
};

} // namespace

TEST(WindowStream, FollowsChangesAndTheWindowSizeOnX11)
{
    StreamOnWindow t;
    SCOPED_TRACE(testDesktopHasCompositor() ? "with compositor" : "without compositor");
    ASSERT_NO_FATAL_FAILURE(t.open(320, 240, plain(320, 240, qRgb(250, 250, 250))));
    // The first frame comes at once, at the window's size with its frame.
    ASSERT_TRUE(waitFor([&] { return t.received.count() >= 1; }));
    EXPECT_EQ(t.received.lastChange()->w, t.size.w);
    EXPECT_EQ(t.received.lastChange()->h, t.size.h);
    EXPECT_GE(t.size.w, 320);
    EXPECT_GE(t.size.h, 240);

    const std::size_t before = t.received.count();
    t.window->show(pictureOf(synthetic::textPage(320, 240, 3)));
    ASSERT_TRUE(waitFor([&] {
        const auto f = t.received.lastChange();
        return t.received.count() > before && f && f->prevV && f->changedShare() > 0.2;
    }));

    // Larger: frames of the old size stop fitting; once the stream has the new size they come
    // at it, compared with nothing of the old size.
    t.window->resize(400, 300);
    t.window->show(pictureOf(synthetic::textPage(400, 300, 4)));
    std::optional<StreamSize> resized;
    ASSERT_TRUE(waitFor([&] {
        resized = sizeOf(t.list, t.window->id());
        return resized && resized->w != t.size.w;
    }));
    t.stream->resize(*resized);
    t.window->show(pictureOf(synthetic::textPage(400, 300, 5)));
    ASSERT_TRUE(waitFor([&] {
        const auto f = t.received.lastChange();
        return f && f->w == resized->w && f->h == resized->h;
    }));

    // Smaller again.
    t.window->resize(300, 200);
    std::optional<StreamSize> smaller;
    ASSERT_TRUE(waitFor([&] {
        smaller = sizeOf(t.list, t.window->id());
        return smaller && smaller->w < resized->w;
    }));
    t.stream->resize(*smaller);
    t.window->show(pictureOf(synthetic::textPage(300, 200, 6)));
    ASSERT_TRUE(waitFor([&] {
        const auto f = t.received.lastChange();
        return f && f->w == smaller->w && f->h == smaller->h;
    }));
    std::lock_guard lock(t.received.mutex);
    EXPECT_FALSE(t.received.stopped);
}

TEST(WindowStream, AScrolledPageOnX11ComesOutAsAShift)
{
    StreamOnWindow t;
    SCOPED_TRACE(testDesktopHasCompositor() ? "with compositor" : "without compositor");
    const synthetic::Image document = synthetic::textPage(480, 1200, 21);
    ASSERT_NO_FATAL_FAILURE(t.open(480, 400, pictureOf(synthetic::crop(document, 0, 0, 480, 400))));
    // Wait for the settled frame of the first picture, so the scroll is compared with it.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(t.received.mutex);
        return std::any_of(t.received.frames.begin(), t.received.frames.end(),
                           [](const ContentFrame& f) { return f.settled && f.segs; });
    }));

    t.window->show(pictureOf(synthetic::crop(document, 0, 60, 480, 400)));
    std::optional<ContentFrame> scrolled;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(t.received.mutex);
        for (const ContentFrame& f : t.received.frames)
            if (!f.shifts.empty())
                scrolled = f;
        return scrolled.has_value();
    }));
    ASSERT_EQ(scrolled->shifts.size(), 1u);
    EXPECT_EQ(scrolled->shifts[0].dy, -60);
    EXPECT_EQ(scrolled->shifts[0].dx, 0);
    // The region lies inside the window's picture, below the title bar of its frame.
    EXPECT_GE(scrolled->shifts[0].h, 300);
}

TEST(WindowStream, EndsWhenTheX11WindowCloses)
{
    StreamOnWindow t;
    ASSERT_NO_FATAL_FAILURE(t.open(200, 150, plain(200, 150, qRgb(30, 60, 90))));
    ASSERT_TRUE(waitFor([&] { return t.received.count() >= 1; }));
    t.window.reset();
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(t.received.mutex);
        return t.received.stopped;
    }));
}

// Without a frame around it, the capture is exactly the window's picture: the right pixels,
// in the right order, reduced to the same frame a capture in memory gives.
TEST(WindowStream, ReadsExactlyTheX11WindowsPixels)
{
    StreamOnWindow t;
    const synthetic::Image page = synthetic::textPage(300, 220, 41);
    ASSERT_NO_FATAL_FAILURE(t.open(300, 220, pictureOf(page), PictureWindow::Frame::none));
    EXPECT_EQ(t.size, (StreamSize{300, 220, 1}));
    ASSERT_TRUE(waitFor([&] { return t.received.count() >= 1; }));
    const auto expected = ContentFrame::make(page.px, page.w, page.h);
    EXPECT_EQ(t.received.lastChange()->v, expected->v);
    EXPECT_EQ(t.received.lastChange()->hv, expected->hv);
}

// A capture whose thread fails (here: handling a frame throws) ends alone: its owner hears that
// it stopped, the process goes on, and another window's stream keeps delivering.
TEST(WindowStream, AFailingX11CaptureEndsAloneAndTheOthersGoOn)
{
    StreamOnWindow failing;
    StreamOnWindow other;
    {
        std::lock_guard lock(failing.received.mutex);
        failing.received.failing = true;
    }
    ASSERT_NO_FATAL_FAILURE(failing.open(200, 150, plain(200, 150, qRgb(30, 60, 90))));
    ASSERT_NO_FATAL_FAILURE(other.open(240, 180, plain(240, 180, qRgb(200, 200, 200))));
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(failing.received.mutex);
        return failing.received.stopped;
    }));
    ASSERT_TRUE(waitFor([&] { return other.received.count() >= 1; }));
    const std::size_t before = other.received.count();
    other.window->show(pictureOf(synthetic::textPage(240, 180, 7)));
    EXPECT_TRUE(waitFor([&] { return other.received.count() > before; }));
    std::lock_guard lock(other.received.mutex);
    EXPECT_FALSE(other.received.stopped);
}
