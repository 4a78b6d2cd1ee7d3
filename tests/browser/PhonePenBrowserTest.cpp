// The drawing page in Debian's Chromium, headless, against the real phone-pen server on this
// computer's own address: the page loads, a touch drag on it becomes one finished stroke on the
// overlay with its points in the order they were drawn (over the WebSocket, and again with
// posted batches when the browser has no WebSocket), and the picture of the screen arrives.

#include "WebDriver.h"

#include "Core/Ink/InkStroke.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/PenTool.h"
#include "PhonePen/PhonePen.h"
#include "qtmain/QtTestMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zevrin;
using zevrin::test::WebDriver;

namespace {

// Pictures of the screen need a real X display.
const zevrin::test::NeedsTestDesktop browserNeedsTestDesktop;

// The one canvas of the test desktop's display.
InkCanvasView* onlyCanvas(const OverlayManager& overlay)
{
    return overlay.entries().empty() ? nullptr : overlay.entries().begin()->second.canvas;
}

// A finger going down at `from`, moving in small steps to `to` and lifting, in CSS pixels of
// the page.
QJsonArray touchDrag(QPointF from, QPointF to, int steps)
{
    QJsonArray moves{QJsonObject{{"type", "pointerMove"},
                                 {"duration", 0},
                                 {"origin", "viewport"},
                                 {"x", int(from.x())},
                                 {"y", int(from.y())}},
                     QJsonObject{{"type", "pointerDown"}, {"button", 0}}};
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        moves.append(QJsonObject{{"type", "pointerMove"},
                                 {"duration", 16},
                                 {"origin", "viewport"},
                                 {"x", int(at.x())},
                                 {"y", int(at.y())}});
    }
    moves.append(QJsonObject{{"type", "pointerUp"}, {"button", 0}});
    return {QJsonObject{{"type", "pointer"},
                        {"id", "finger"},
                        {"parameters", QJsonObject{{"pointerType", "touch"}}},
                        {"actions", moves}}};
}

} // namespace

class PhonePenBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto missing = WebDriver::unavailable())
            GTEST_SKIP() << missing->toStdString();
        overlay = std::make_unique<OverlayManager>(OverlayManager::Creation::withPanels,
                                                   AppServices::live());
        QScreen* screen = QGuiApplication::primaryScreen();
        pen = std::make_unique<PhonePen>(*overlay, [screen] { return screen; });
        try {
            pen->start();
        } catch (const PhonePen::Failure& failure) {
            GTEST_SKIP() << "the phone pen does not start here: " << failure.what();
        }
        // A phone held upright.
        ASSERT_TRUE(driver.start(400, 760)) << driver.error().toStdString();
    }
    void TearDown() override
    {
        if (pen)
            pen->stop();
    }

    // Loads the page and waits until it can send; answers the middle of its canvas.
    QPointF loadPage()
    {
        EXPECT_TRUE(driver.navigate(pen->url()));
        EXPECT_TRUE(driver.waitFor("return document.readyState === 'complete' && "
                                   "document.getElementById('cv').width > 0;",
                                   20));
        // A WebSocket drops what is sent before it opens.
        EXPECT_TRUE(driver.waitFor(
            "return document.getElementById('status').textContent.indexOf('Connected') === 0;",
            20));
        const QJsonObject box =
            driver
                .execute("const r = document.getElementById('cv').getBoundingClientRect();"
                         "return {x: r.left, y: r.top, w: r.width, h: r.height};")
                .toObject();
        return {box.value("x").toDouble() + box.value("w").toDouble() / 2,
                box.value("y").toDouble() + box.value("h").toDouble() / 2};
    }

    // Drags a finger across the middle of the screen's picture on the page; the overlay then
    // holds one finished stroke, drawn left to right and downwards, point after point.
    void drawAcross(QPointF centre)
    {
        ASSERT_TRUE(
            driver.perform(touchDrag(centre - QPointF(100, 20), centre + QPointF(100, 20), 12)));
        InkCanvasView* canvas = onlyCanvas(*overlay);
        ASSERT_NE(canvas, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return canvas->strokes().size() == 1 && !canvas->tools().pen.remoteStroke(); },
            20000))
            << canvas->strokes().size() << " strokes";
        const auto& points = canvas->strokes().front()->points();
        ASSERT_GE(points.size(), 3u);
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_GE(points[i].location.x, points[i - 1].location.x) << "point " << i;
            EXPECT_GE(points[i].location.y, points[i - 1].location.y) << "point " << i;
        }
        const double width = canvas->width();
        EXPECT_LT(points.front().location.x, width * 0.4);
        EXPECT_GT(points.back().location.x, width * 0.6);
    }

    WebDriver driver;
    std::unique_ptr<OverlayManager> overlay;
    std::unique_ptr<PhonePen> pen;
};

TEST_F(PhonePenBrowser, ATouchDragDrawsOneStrokeOverTheWebSocketAndThePictureArrives)
{
    drawAcross(loadPage());
    if (HasFatalFailure())
        return;
    EXPECT_EQ(driver.execute("return performance.getEntriesByType('resource')"
                             ".filter(e => e.name.indexOf('/i/') >= 0).length;"),
              QJsonValue(0));
    // A picture of the screen came back whole.
    EXPECT_TRUE(driver.waitFor("return performance.getEntriesByType('resource').some("
                               "e => e.name.indexOf('/s/') >= 0 && e.responseStatus === 200 && "
                               "e.decodedBodySize > 1000);",
                               20));
}

TEST_F(PhonePenBrowser, WithoutWebSocketsTheStrokeGoesThroughPostedBatches)
{
    ASSERT_TRUE(
        driver.addScriptBeforeLoad("delete window.WebSocket; window.WebSocket = undefined;"));
    drawAcross(loadPage());
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(driver.waitFor("return performance.getEntriesByType('resource').some("
                               "e => e.name.indexOf('/i/') >= 0 && e.responseStatus === 204);",
                               10));
}

TEST_F(PhonePenBrowser, ASecondFingerSoonAfterTheFirstZoomsAndLeavesNoInk)
{
    const QPointF centre = loadPage();
    ASSERT_FALSE(HasFatalFailure());
    const QPointF first = centre - QPointF(40, 0);
    const QPointF second = centre + QPointF(40, 0);
    auto at = [](QPointF p, int durationMs) {
        return QJsonObject{{"type", "pointerMove"},
                           {"duration", durationMs},
                           {"origin", "viewport"},
                           {"x", int(p.x())},
                           {"y", int(p.y())}};
    };
    const QJsonObject wait{{"type", "pause"}, {"duration", 0}};
    const QJsonObject down{{"type", "pointerDown"}, {"button", 0}};
    const QJsonObject up{{"type", "pointerUp"}, {"button", 0}};
    // The first finger starts a stroke (it moves more than 8 pixels), the second lands well
    // within 350 ms, then both spread apart.
    const QJsonArray one{at(first, 0),
                         down,
                         at(first + QPointF(0, 30), 40),
                         wait,
                         wait,
                         at(first - QPointF(80, -30), 120),
                         up};
    const QJsonArray two{wait, wait, wait, at(second, 0), down, at(second + QPointF(80, 0), 120),
                         up};
    auto finger = [](const char* id, const QJsonArray& moves) {
        return QJsonObject{{"type", "pointer"},
                           {"id", id},
                           {"parameters", QJsonObject{{"pointerType", "touch"}}},
                           {"actions", moves}};
    };
    ASSERT_TRUE(driver.perform({finger("one", one), finger("two", two)}));
    EXPECT_NE(driver.execute("return document.getElementById('zoomLabel').textContent;"),
              QJsonValue("1×"));

    // Back to the whole screen, then an ordinary stroke: messages arrive in order, so once it
    // is there the cancelled one has been undone.
    driver.execute("document.getElementById('zoomBtn').click();");
    drawAcross(centre);
}
