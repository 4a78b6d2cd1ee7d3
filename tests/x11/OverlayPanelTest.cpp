// The overlay on a real X display with a window manager and a compositor: panels per monitor,
// clicks through while draw mode is off, ink drawn with the real pointer while it is on, and
// the composited screen showing the ink over what lies beneath.

#include "Overlay/OverlayPanel.h"
#include "DesktopServices.h"
#include "Overlay/BrushRing.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/TextItem.h"
#include "OverlayTextSupport.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using zevrin::InkCanvasView;
using zevrin::OverlayEnvironment;
using zevrin::RGBA;
using zevrin::Tool;
using zevrin::UserDefaults;
using zevrin::KeyboardFocus::current;
namespace X11 = zevrin::X11;
using Manager = zevrin::OverlayManager;
using namespace zevrin::test;

namespace {

// Two monitors side by side on the one output of the test display; removed again when the
// test ends, pass or fail.
class TwoMonitors
{
public:
    ~TwoMonitors()
    {
        xrandr({"--delmonitor", QStringLiteral("ZevrinOverlayLeft")});
        xrandr({"--delmonitor", QStringLiteral("ZevrinOverlayRight")});
        waitFor([] { return QGuiApplication::screens().size() == 1; });
    }
    bool plug()
    {
        const QString output = QGuiApplication::primaryScreen()->name();
        return xrandr({"--setmonitor", QStringLiteral("ZevrinOverlayLeft"), "960/254x1080/286+0+0",
                       output}) &&
               xrandr({"--setmonitor", QStringLiteral("ZevrinOverlayRight"),
                       "960/254x1080/286+960+0", "none"}) &&
               waitFor([] { return QGuiApplication::screens().size() == 2; });
    }
};

// An ordinary managed window that counts the presses it receives.
class ClientWindow : public QWidget
{
public:
    explicit ClientWindow(QRect geometry)
    {
        setWindowTitle(QStringLiteral("client beneath the overlay"));
        setGeometry(geometry);
    }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkGray); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool overrideRedirect(std::uint32_t window)
{
    xcb_connection_t* c = X11::connection();
    X11::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->override_redirect;
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsOff(const QImage& shown, QColor colour, int tolerance)
{
    int off = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            off += near(shown.pixelColor(x, y), colour, tolerance) ? 0 : 1;
    }
    return off;
}

const QColor wallpaperColour(0x30, 0x60, 0xc0);
const QColor inkRed(0xE8, 0x11, 0x23);

void setColour(Manager& overlay, QColor c)
{
    overlay.setColor(RGBA(double(c.redF()), double(c.greenF()), double(c.blueF()), 1));
}

class OverlayPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }

    DesktopServices desktop;
};

} // namespace

// Suites are named after the type they test.
using OverlayPanel = OverlayPanelFixture;

TEST_F(OverlayPanel, OnePanelPerMonitorFollowingTheMonitors)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    ASSERT_EQ(overlay.entries().size(), 1u);
    {
        TwoMonitors monitors;
        ASSERT_TRUE(monitors.plug());
        ASSERT_TRUE(waitFor([&] { return overlay.entries().size() == 2; }));
        std::vector<QRect> frames;
        for (const auto& [number, entry] : overlay.entries()) {
            frames.push_back(entry.panel->geometry());
            const std::uint32_t id = entry.panel->windowNumber();
            ASSERT_NE(id, 0u);
            EXPECT_TRUE(overrideRedirect(id));
            EXPECT_TRUE(entry.panel->isVisible());
            EXPECT_EQ(zevrin::WindowLevels::shared().level(entry.panel.get()),
                      zevrin::WindowLevels::status);
            EXPECT_EQ(zevrin::RecordedWindows::windowIdentifier(entry.panel.get()),
                      zevrin::RecordedWindows::identifier);
        }
        std::sort(frames.begin(), frames.end(),
                  [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        EXPECT_EQ(frames, (std::vector<QRect>{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)}));
        EXPECT_EQ(overlay.overlayWindowIDs().size(), 2u);
    }
    // Back to one display: its panel covers it whole again; the empty right one is forgotten.
    ASSERT_TRUE(waitFor([&] {
        return overlay.entries().size() == 1 &&
               overlay.entries().begin()->second.panel->geometry() == QRect(0, 0, 1920, 1080);
    }));
    EXPECT_TRUE(overlay.detachedCanvases().empty());
}

TEST_F(OverlayPanel, ClicksPassThroughUntilDrawModeTakesThePointerAndFocus)
{
    ClientWindow client(QRect(200, 200, 400, 300));
    client.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    client.activateWindow();
    ASSERT_TRUE(waitFor([&] { return client.isActiveWindow(); }));
    const std::uint32_t focusBefore = current();

    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    ASSERT_TRUE(syncWithServer());
    // The panel lies above the client, and yet the click reaches the client.
    EXPECT_GT(stackPosition(entry.panel->windowNumber()),
              stackPosition(static_cast<std::uint32_t>(client.winId())));
    const QPoint middle = client.geometry().center();
    click(middle);
    EXPECT_TRUE(waitFor([&] { return client.presses == 1; }));

    // Draw mode on: the drag draws instead, and the panel holds the keyboard.
    overlay.setTool(Tool::pen);
    ASSERT_TRUE(waitFor([&] { return entry.panel->isKey(); }));
    EXPECT_EQ(current(), entry.panel->windowNumber());
    dragThrough(
        {middle, middle + QPoint(40, 10), middle + QPoint(80, 30), middle + QPoint(120, 30)});
    InkCanvasView& canvas = *entry.canvas;
    ASSERT_TRUE(waitFor([&] { return canvas.strokes().size() == 1; }));
    EXPECT_EQ(client.presses, 1);
    const auto& points = canvas.strokes()[0]->points();
    ASSERT_GE(points.size(), 2u);
    EXPECT_NEAR(points.front().location.x, middle.x(), 1);
    EXPECT_NEAR(points.front().location.y, middle.y(), 1);

    // Draw mode off: the keyboard goes back to the client, clicks pass again.
    overlay.setDrawMode(false);
    EXPECT_TRUE(waitFor([&] { return current() == focusBefore; }));
    click(middle + QPoint(0, 60));
    EXPECT_TRUE(waitFor([&] { return client.presses == 2; }));
}

TEST_F(OverlayPanel, TheCompositedScreenShowsInkBlendedOverTheWallpaper)
{
    if (!testDesktopHasCompositor())
        GTEST_SKIP() << "blending needs a compositor; the test desktop runs without one";
    ASSERT_TRUE(zevrin::KeyboardFocus::compositorRunning());
    const QColor wallpaper(0x30, 0x60, 0xc0);
    const QPoint empty(1500, 900);
    ASSERT_TRUE(waitFor([&] { return near(screenPixel(empty), wallpaper, 0); }));

    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    overlay.setColor(RGBA(1, 1, 0, 1));
    overlay.setTool(Tool::highlighter);
    dragThrough({{300, 700}, {400, 700}, {500, 700}, {600, 700}});
    ASSERT_TRUE(waitFor([&] { return entry.canvas->strokes().size() == 1; }));
    overlay.setDrawMode(false);

    // Yellow at 0.45 over the wallpaper.
    const double a = zevrin::ToolRules::highlighterAlpha;
    const QColor blended(static_cast<int>(std::lround(255 * a + 0x30 * (1 - a))),
                         static_cast<int>(std::lround(255 * a + 0x60 * (1 - a))),
                         static_cast<int>(std::lround(0 * a + 0xc0 * (1 - a))));
    const QPoint onInk(450, 700);
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(onInk), blended, 3); }))
        << "got " << screenPixel(onInk).name().toStdString() << ", want "
        << blended.name().toStdString();
    // Where nothing is drawn the wallpaper shows unchanged (once the faint draw-mode tint is
    // gone).
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(empty), wallpaper, 0); }))
        << screenPixel(empty).name().toStdString();
    EXPECT_TRUE(near(screenPixel({450, 400}), wallpaper, 0));
}

TEST_F(OverlayPanel, FocusGoesBackToTheClientAfterMovingBetweenPanels)
{
    ClientWindow client(QRect(100, 100, 300, 200));
    client.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    client.activateWindow();
    ASSERT_TRUE(waitFor([&] { return client.isActiveWindow(); }));
    const std::uint32_t focusBefore = current();

    TwoMonitors monitors;
    ASSERT_TRUE(monitors.plug());
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    ASSERT_EQ(overlay.entries().size(), 2u);
    fakeMotion({300, 300});
    overlay.setTool(Tool::pen);
    ASSERT_TRUE(waitFor([&] { return current() != focusBefore; }));
    // A stroke on the other display hands the focus to that display's panel.
    dragThrough({{1400, 300}, {1450, 320}, {1500, 330}});
    std::uint32_t right = 0;
    for (const auto& [number, entry] : overlay.entries()) {
        if (entry.panel->geometry().x() == 960)
            right = entry.panel->windowNumber();
    }
    ASSERT_TRUE(waitFor([&] { return current() == right; }));
    overlay.setDrawMode(false);
    EXPECT_TRUE(waitFor([&] { return current() == focusBefore; }));
}

namespace {

// A window of another program holding the keyboard.
void focusForeign(ForeignWindow& window)
{
    window.map();
    ASSERT_TRUE(waitFor([&] {
        window.focus();
        return current() == window.id();
    }));
}

int lightness(QColor c)
{
    return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
}

} // namespace

TEST_F(OverlayPanel, DrawModeOnAndOffInOneTurnLeavesTheFocusWhereItWas)
{
    ForeignWindow editor(QRect(120, 120, 300, 200), qRgb(200, 200, 200));
    focusForeign(editor);
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.entries().begin()->second.panel.get()));
    fakeMotion({300, 300});
    // Before the toolkit hears of any focus change in between.
    overlay.setTool(Tool::pen);
    overlay.setDrawMode(false);
    ASSERT_TRUE(syncWithServer());
    EXPECT_EQ(current(), editor.id());
    QTest::qWait(100);
    EXPECT_EQ(current(), editor.id());
}

TEST_F(OverlayPanel, DrawModeOffLeavesTheKeyboardWithAProgramTheUserMovedTo)
{
    ForeignWindow first(QRect(120, 120, 300, 200), qRgb(200, 200, 200));
    ForeignWindow second(QRect(520, 120, 300, 200), qRgb(180, 180, 180));
    focusForeign(first);
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    fakeMotion({300, 300});
    overlay.setTool(Tool::pen);
    ASSERT_TRUE(waitFor([&] { return current() == entry.panel->windowNumber(); }));
    // The user moves on while drawing (a shortcut of the desktop, another program's popup).
    focusForeign(second);
    overlay.setDrawMode(false);
    ASSERT_TRUE(syncWithServer());
    EXPECT_EQ(current(), second.id());
}

TEST_F(OverlayPanel, TypingIntoANewTextThenEscGivesTheKeyboardBack)
{
    ForeignWindow editor(QRect(120, 120, 300, 200), qRgb(200, 200, 200));
    focusForeign(editor);
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    overlay.setTool(Tool::text);
    click({600, 500});
    ASSERT_TRUE(waitFor([&] { return entry.canvas->isEditingText(); }));
    ASSERT_TRUE(waitFor([&] { return current() == entry.panel->windowNumber(); }));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }));
    fakeKey('h');
    fakeKey('i');
    ASSERT_TRUE(syncWithServer());
    fakeKey(0xff1b); // Escape ends the text
    ASSERT_TRUE(waitFor([&] { return !entry.canvas->isEditingText(); }));
    ASSERT_EQ(entry.canvas->texts().size(), 1u);
    EXPECT_EQ(entry.canvas->texts()[0]->text, QStringLiteral("hi"));
    fakeKey(0xff1b); // and draw mode
    ASSERT_TRUE(waitFor([&] { return !overlay.drawMode(); }));
    EXPECT_TRUE(waitFor([&] { return current() == editor.id(); }));
}

// The text being typed is the editor's own painting, not the canvas's. It shows all the same
// with and without a compositor, with its caret and frame, and so does an existing text opened
// for editing, which the canvas leaves to the editor.
TEST_F(OverlayPanel, TheTextBeingTypedShowsWithItsCaretAndFrame)
{
    ASSERT_EQ(zevrin::KeyboardFocus::compositorRunning(), testDesktopHasCompositor());
    const QColor wallpaper(0x30, 0x60, 0xc0);
    ASSERT_TRUE(waitFor([&] { return near(screenPixel({1500, 900}), wallpaper, 0); }));
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    const QColor red(0xE8, 0x11, 0x23);
    const zevrin::TextEditor* editor = typeNewText(overlay, red, {600, 500});
    ASSERT_NE(editor, nullptr);

    auto redPixels = [&](QRect area) {
        const QImage shown = screenArea(area);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                count += near(shown.pixelColor(x, y), red, 40) ? 1 : 0;
        }
        return count;
    };
    // The canvas lies at the screen's corner: its points are global ones.
    const QRect frame = editor->geometry();
    EXPECT_TRUE(waitFor([&] { return redPixels(frame) > 300; })) << redPixels(frame);
    // The frame's left edge, away from its rounded corners.
    const QRect edge(frame.left(), frame.top() + 4, 1, frame.height() - 8);
    EXPECT_TRUE(waitFor([&] { return pixelsOff(screenArea(edge), wallpaper, 3) == edge.height(); }))
        << pixelsOff(screenArea(edge), wallpaper, 3) << " of " << edge.height();
    // The caret, in the ink's colour, blinks; the top of its line lies above the small letters.
    const QRect caret =
        editor->cursorRect().translated(editor->viewport()->mapTo(entry.canvas, QPoint(0, 0)));
    const QRect caretTop(caret.left() - 1, caret.top(), caret.width() + 2, caret.height() / 4);
    EXPECT_TRUE(waitFor([&] { return redPixels(caretTop) >= caretTop.height(); }));

    fakeKey(0xff1b); // Escape ends the text
    ASSERT_TRUE(waitFor([&] { return !entry.canvas->isEditingText(); }));
    ASSERT_EQ(entry.canvas->texts().size(), 1u);
    const zevrin::Rect bounds = entry.canvas->texts()[0]->hitBounds();
    const QRect item(static_cast<int>(bounds.minX()), static_cast<int>(bounds.minY()),
                     static_cast<int>(bounds.width()), static_cast<int>(bounds.height()));
    EXPECT_TRUE(waitFor([&] { return redPixels(item) > 300; }));
    // Opened again, the text stays in sight while it is edited.
    click(item.center());
    ASSERT_TRUE(waitFor([&] { return entry.canvas->isEditingText(); }));
    EXPECT_TRUE(waitFor([&] { return redPixels(item) > 300; })) << redPixels(item);
    overlay.setDrawMode(false);
}

// The right button grabs a stroke and moves it: the selection's frame and handles go along
// with it, with and without a compositor, leaving no trail while the button is still held.
TEST_F(OverlayPanel, ARightDragLeavesNoTrailOfSelectionFrames)
{
    ASSERT_EQ(zevrin::KeyboardFocus::compositorRunning(), testDesktopHasCompositor());
    ASSERT_TRUE(waitFor([&] { return near(screenPixel({1500, 900}), wallpaperColour, 0); }));
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    setColour(overlay, inkRed);
    overlay.setSize(12);
    overlay.setTool(Tool::pen);
    dragThrough({{300, 300}, {360, 300}, {420, 300}, {480, 300}});
    const auto& strokes = entry.canvas->strokes();
    ASSERT_TRUE(waitFor([&] { return strokes.size() == 1; }));
    constexpr std::uint8_t right = 3;
    fakeMotion({390, 300});
    fakeButton(XCB_BUTTON_PRESS, right);
    for (int y = 320; y <= 500; y += 20)
        fakeMotion({390, y});
    ASSERT_TRUE(waitFor([&] { return strokes.front()->points().front().location.y == 500; }));
    // Where the frame and handles passed on the way down only the wallpaper shows.
    const QRect passed(270, 322, 240, 150);
    EXPECT_TRUE(waitFor([&] { return pixelsOff(screenArea(passed), wallpaperColour, 3) == 0; }))
        << pixelsOff(screenArea(passed), wallpaperColour, 3) << " pixels off";
    fakeButton(XCB_BUTTON_RELEASE, right);
    ASSERT_TRUE(waitFor([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
    overlay.setDrawMode(false);
}

// A compositing manager that starts later, and stops again, is seen without the panel asking
// the server over and over: the change of the selection's owner is what tells it. A test
// cannot stand in for a running compositor, so this runs on the desktop without one.
TEST_F(OverlayPanel, FollowsACompositingManagerThatStartsAndStops)
{
    if (testDesktopHasCompositor())
        GTEST_SKIP() << "a compositor owns the selection here";
    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& panel = *overlay.entries().begin()->second.panel;
    ASSERT_TRUE(panel.isShapedToInk());

    // A stand-in manager: another client owns the selection.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t owner = xcb_generate_id(other);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    xcb_create_window(other, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(other, owner, zevrin::X11::atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(other);
    EXPECT_TRUE(waitFor([&] { return !panel.isShapedToInk(); }));

    // It ends: the selection goes with its client.
    xcb_disconnect(other);
    EXPECT_TRUE(waitFor([&] { return panel.isShapedToInk(); }));
}

// With a compositor the edges blend over what lies beneath; without one, a pixel painted at
// partial alpha would show its colour blended over black. Either way no pixel around a stroke
// may come out darker than both the ink and the wallpaper.
TEST_F(OverlayPanel, InkShowsNoDarkFringeWithOrWithoutACompositor)
{
    ASSERT_EQ(zevrin::KeyboardFocus::compositorRunning(), testDesktopHasCompositor());
    const QColor wallpaper(0x30, 0x60, 0xc0);
    ASSERT_TRUE(waitFor([&] { return near(screenPixel({1500, 900}), wallpaper, 0); }));

    Manager overlay(Manager::Creation::withPanels, desktop.services());
    auto& entry = overlay.entries().begin()->second;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
    EXPECT_EQ(entry.panel->isShapedToInk(), !testDesktopHasCompositor());
    const QColor red(0xE8, 0x11, 0x23);
    const QColor yellow(0xFF, 0xE1, 0x00);
    overlay.setColor(RGBA(double(red.redF()), double(red.greenF()), double(red.blueF()), 1));
    overlay.setTool(Tool::pen);
    dragThrough({{300, 300}, {340, 330}, {380, 350}, {420, 390}, {460, 400}});
    overlay.setColor(
        RGBA(double(yellow.redF()), double(yellow.greenF()), double(yellow.blueF()), 1));
    overlay.setTool(Tool::highlighter);
    dragThrough({{300, 600}, {400, 600}, {500, 600}, {600, 600}});
    ASSERT_TRUE(waitFor([&] { return entry.canvas->strokes().size() == 2; }));
    overlay.setDrawMode(false);
    ASSERT_TRUE(waitFor([&] {
        return near(screenPixel({380, 350}), red, 8);
    })) << screenPixel({380, 350}).name().toStdString();
    ASSERT_TRUE(syncWithServer());
    QTest::qWait(100); // the panel's shape follows its paint one turn later

    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(0, 260, 260, 400, 400).toImage();
    const int darkest = std::min(lightness(red), lightness(wallpaper)) - 12;
    int dark = 0;
    int inked = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            dark += lightness(c) < darkest ? 1 : 0;
            inked += near(c, red, 8) ? 1 : 0;
        }
    }
    EXPECT_EQ(dark, 0) << "dark fringe pixels around the ink";
    EXPECT_GT(inked, 200);

    // The highlighter keeps what lies beneath visible and is not darkened either.
    const QImage band =
        QGuiApplication::primaryScreen()->grabWindow(0, 320, 594, 260, 13).toImage();
    int beneath = 0;
    int highlight = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            const QColor c = band.pixelColor(x, y);
            EXPECT_GE(lightness(c), std::min(lightness(yellow), lightness(wallpaper)) - 12)
                << x << "," << y;
            beneath += near(c, wallpaper, 8) ? 1 : 0;
            highlight += near(c, yellow, 8) ? 1 : 0;
        }
    }
    if (testDesktopHasCompositor()) {
        EXPECT_EQ(highlight, 0) << "blended, never opaque";
    } else {
        // Every other row shows the highlighter, the rows between show the wallpaper.
        EXPECT_GT(beneath, band.width() * 4);
        EXPECT_GT(highlight, band.width() * 4);
    }
}

namespace {

// What the screen shows after the user did something on the overlay. The rows run on the test
// desktop with and without a compositor and must come out the same: without one, every pixel
// the overlay's windows do not paint shows black unless their shape leaves it out.
struct ShownCase
{
    const char* name;
    bool twoMonitors;
    std::function<void(Manager&)> act;
    // Areas (global) in which every pixel shows the wallpaper.
    std::function<std::vector<QRect>()> wallpaperOnly;
    // Points (global) and the colour they must show.
    std::vector<std::pair<QPoint, QColor>> inked;
};

const ShownCase shownCases[] = {
    {"hiddenInk",
     false,
     [](Manager& overlay) {
         setColour(overlay, inkRed);
         overlay.setSize(12);
         overlay.setTool(Tool::pen);
         dragThrough({{300, 300}, {360, 300}, {420, 300}, {480, 300}});
         ASSERT_TRUE(waitFor([&] { return overlay.canvases().front()->strokes().size() == 1; }));
         overlay.setDrawMode(false);
         ASSERT_TRUE(waitFor([] { return near(screenPixel({400, 300}), inkRed, 8); }));
         overlay.setInkHidden(true);
     },
     [] { return std::vector<QRect>{QRect(270, 270, 240, 60)}; },
     {}},
    {"drawingOnTwoMonitors",
     true,
     [](Manager& overlay) {
         ASSERT_EQ(overlay.entries().size(), 2u);
         setColour(overlay, inkRed);
         overlay.setSize(12);
         fakeMotion({1400, 500});
         overlay.setTool(Tool::pen);
         // Each stroke goes to the display it is drawn on, whichever display came first.
         dragThrough({{1300, 300}, {1360, 300}, {1420, 300}, {1480, 300}});
         dragThrough({{300, 300}, {360, 300}, {420, 300}, {480, 300}});
         ASSERT_TRUE(syncWithServer());
         for (const auto& item : overlay.entries()) {
             const auto& entry = item.second;
             EXPECT_TRUE(waitFor([&] { return entry.canvas->strokes().size() == 1; }))
                 << "display at x " << entry.panel->geometry().x() << " has "
                 << entry.canvas->strokes().size() << " strokes";
         }
     },
     [] {
         return std::vector<QRect>{QRect(270, 500, 240, 60), QRect(1270, 500, 240, 60)};
     },
     {{{400, 300}, inkRed}, {{1400, 300}, inkRed}}},
    {"brushRing",
     false,
     [](Manager& overlay) {
         setColour(overlay, inkRed);
         overlay.setSize(30);
         fakeMotion({700, 500});
         overlay.setTool(Tool::pen);
         fakeMotion({702, 500});
         fakeMotion({700, 500});
         ASSERT_TRUE(waitFor([] { return zevrin::BrushRing::shared().isShowing(); }));
     },
     [] {
         // The corners of the ring's square window, and the gap between the ring and its dot.
         const QRect frame = zevrin::BrushRing::shared().panel()->geometry();
         return std::vector<QRect>{QRect(frame.topLeft(), QSize(3, 3)),
                                   QRect(frame.topRight() - QPoint(2, 0), QSize(3, 3)),
                                   QRect(frame.bottomLeft() - QPoint(0, 2), QSize(3, 3)),
                                   QRect(frame.bottomRight() - QPoint(2, 2), QSize(3, 3)),
                                   QRect(frame.center() + QPoint(6, -1), QSize(3, 3))};
     },
     {{{700, 500}, inkRed}}},
};

// Names the row in messages instead of dumping its bytes.
void PrintTo(const ShownCase& row, std::ostream* out)
{
    *out << row.name;
}

class ShownOnScreenFixture : public ::testing::TestWithParam<ShownCase>
{
protected:
    void SetUp() override { UserDefaults::standard().clear(); }
    void TearDown() override { UserDefaults::standard().clear(); }

    DesktopServices desktop;
};

} // namespace

// Suites are named after the type they test.
using OverlayPanelOnScreen = ShownOnScreenFixture;

TEST_P(OverlayPanelOnScreen, ShowsOnlyWhatIsPainted)
{
    const ShownCase& row = GetParam();
    ASSERT_EQ(zevrin::KeyboardFocus::compositorRunning(), testDesktopHasCompositor());
    ASSERT_TRUE(waitFor([&] { return near(screenPixel({1500, 900}), wallpaperColour, 0); }));
    std::unique_ptr<TwoMonitors> monitors;
    if (row.twoMonitors) {
        monitors = std::make_unique<TwoMonitors>();
        ASSERT_TRUE(monitors->plug());
    }
    {
        Manager overlay(Manager::Creation::withPanels, desktop.services());
        for (const auto& [number, entry] : overlay.entries())
            ASSERT_TRUE(QTest::qWaitForWindowExposed(entry.panel.get()));
        row.act(overlay);
        if (HasFatalFailure())
            return;
        for (const auto& ink : row.inked) {
            const QPoint at = ink.first;
            const QColor colour = ink.second;
            EXPECT_TRUE(waitFor([&] {
                return near(screenArea(QRect(at, QSize(1, 1))).pixelColor(0, 0), colour, 8);
            })) << "at "
                << at.x() << "," << at.y() << ": "
                << screenArea(QRect(at, QSize(1, 1))).pixelColor(0, 0).name().toStdString();
        }
        for (const QRect& area : row.wallpaperOnly()) {
            EXPECT_TRUE(waitFor([&] {
                return pixelsOff(screenArea(area), wallpaperColour, 3) == 0;
            })) << pixelsOff(screenArea(area), wallpaperColour, 3)
                << " pixels of " << area.width() * area.height() << " at " << area.x() << ","
                << area.y() << " do not show the wallpaper";
        }
        overlay.setDrawMode(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OverlayPanelOnScreen, ::testing::ValuesIn(shownCases),
                         [](const ::testing::TestParamInfo<ShownCase>& row) {
                             return std::string(row.param.name);
                         });
