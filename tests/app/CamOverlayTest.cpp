/*
 * Checks two widgets that lie over a picture: one lets the user drag a bubble, the other draws a
 * caption. The drag overlay asks a callback for the bubble's rectangle and reports new centres
 * through another, leaving presses outside the bubble to its parent. The caption overlay is judged
 * by its redraw count and by where its rendered pixels fall.
 */
#include "Editor/CamOverlay.h"
#include "Editor/CaptionOverlay.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

struct DragReport
{
    QPointF centre;
    CamOverlay::Phase phase;
    // QPointF compares its coordinates with a small tolerance, so rounding in a reported centre
    // does not fail the test.
    friend bool operator==(const DragReport&, const DragReport&) = default;
};

// The buttons argument separates a hover from a drag. sendEvent delivers before it returns, so
// callers can check the result at once.
void moveOverOverlay(QWidget& widget, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, buttons, {});
    QCoreApplication::sendEvent(&widget, &move);
}

// A parent that counts the presses that reach it.
class PictureBelowOverlay : public QWidget
{
public:
    int presses = 0;

protected:
    // Not calling ignore() keeps the press here, so each press that arrives is counted once and
    // goes no further up.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

TEST(CamOverlay, ADragReportsTheBubblesCentreFirstAndEndsOnce)
{
    PictureBelowOverlay picture;
    picture.resize(400, 300);
    // The parent deletes the overlay. Creating it before show() lets it appear along with the
    // parent.
    auto* overlay = new CamOverlay(&picture);
    picture.show();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
    picture.resize(500, 320);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 500, 320));

    std::optional<QRectF> bubble = QRectF(100, 100, 60, 60);
    overlay->rect = [&] { return bubble; };
    std::vector<DragReport> reports;
    overlay->onDrag = [&](QPointF centre, CamOverlay::Phase phase) {
        reports.push_back({centre, phase});
    };

    // Outside the bubble the press reaches the picture.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(picture.presses, 1);
    EXPECT_TRUE(reports.empty());

    moveOverOverlay(*overlay, {110, 120}, Qt::NoButton);
    EXPECT_TRUE(overlay->hovering());
    // The press is (20, 10) away from the centre (130, 130), and that offset is kept: the pointer
    // at (210, 140) gives (230, 150), and the release at (230, 150) gives (250, 160). The callback
    // returns the old rectangle throughout, so the centres cannot depend on the bubble having
    // moved.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(110, 120));
    EXPECT_TRUE(overlay->dragging());
    EXPECT_EQ(overlay->cursor().shape(), Qt::ClosedHandCursor);
    moveOverOverlay(*overlay, {210, 140}, Qt::LeftButton);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(230, 150));
    const std::vector<DragReport> expected = {
        {{130, 130}, CamOverlay::Phase::began},
        {{230, 150}, CamOverlay::Phase::changed},
        {{250, 160}, CamOverlay::Phase::ended},
    };
    EXPECT_EQ(reports, expected);
    EXPECT_FALSE(overlay->dragging());
    EXPECT_EQ(picture.presses, 1);

    // Without a rectangle (the bubble is hidden) nothing can be grabbed.
    bubble.reset();
    overlay->refresh();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(130, 130));
    EXPECT_EQ(picture.presses, 2);
    EXPECT_EQ(reports.size(), 3u);
}

TEST(CamOverlay, OutlineRadiusFollowsTheBubblesSize)
{
    EXPECT_EQ(CamOverlay::outlineRadius({0, 0, 60, 60}), 10);
    // A height of 200 does not raise the radius while the width is 80.
    EXPECT_EQ(CamOverlay::outlineRadius({0, 0, 80, 200}), 10);
    EXPECT_EQ(CamOverlay::outlineRadius({0, 0, 100, 100}), 18);
}

TEST(CaptionOverlay, RedrawsOnlyOnChangeAndDrawsInsideThePicture)
{
    QWidget box;
    box.resize(800, 300);
    auto* overlay = new CaptionOverlay(&box);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A 16:9 picture in a wider view: 533.3 wide, centred.
    EXPECT_NEAR(overlay->pictureRect().left(), (800 - 300 * 16.0 / 9) / 2, 1e-9);
    EXPECT_EQ(overlay->pictureRect().height(), 300);

    overlay->setText(std::nullopt);
    // A new overlay has no caption, so clearing it changes nothing and costs no redraw.
    EXPECT_EQ(overlay->textRedraws(), 0);
    overlay->setText(QStringLiteral("A caption"));
    overlay->setText(QStringLiteral("A caption"));
    EXPECT_EQ(overlay->textRedraws(), 1);
    overlay->setText(std::nullopt);
    EXPECT_EQ(overlay->textRedraws(), 2);

    // A long caption is drawn inside the picture, never over the side bars.
    overlay->setText(QStringLiteral("A caption long enough to reach the edges of the picture"));
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay->render(&image);
    const QRectF picture = overlay->pictureRect();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool drawn = image.pixelColor(x, y).alpha() > 0;
            (picture.contains(x + 0.5, y + 0.5) ? inside : outside) += drawn;
        }
    // Without this lower bound, an overlay that drew nothing would pass the check on the side
    // bars.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}
