// What the preview composes for a state of the edit, and the composed frames themselves: the
// blur over a box, and the size the preview works at.

#include "Editor/PreviewCompositor.h"
#include "Editor/VideoBox.h"
#include "Platform/Graphics/ImageOps.h"

#include "support/ImageGrain.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace zevrin {
namespace {

// Checks the preview from decision to display. PreviewParts::of() turns the flags of an edit into
// the parts that have to be composed, PreviewCompositor then makes a frame at the shown size, and
// VideoBox applies the zoom as a transform when no composing is needed. The composed picture is
// judged by its grain, measured on repeatable noise, and the sizes and transforms are compared
// with values worked out by hand.
TEST(PreviewParts, ComposesOnlyWhatTheShownPictureNeeds)
{
    using Edit = PreviewParts::Edit;
    struct Case
    {
        const char* name;
        Edit edit;
        PreviewParts parts;
    };
    // Each case starts from a default Edit and changes only what it names, so a flag not mentioned
    // keeps its default. The crop cases therefore have to clear cropWhole themselves.
    const auto edit = [](auto change) {
        Edit e;
        change(e);
        return e;
    };
    // Parts not named are expected to be off. Zoom spans alone need nothing, but once a look, a
    // crop or webcam frames join them the zoom has to be planned into the composed frame.
    // Selecting a blur span or cropping switches composing off again in the cases here. The last
    // row has frames but no camTrack, so it expects the plan without the camera.
    const std::vector<Case> cases{
        {"plain video with zoom spans: the box transforms",
         edit([](Edit& e) { e.zoomSpans = true; }),
         {}},
        {"blur spans", edit([](Edit& e) { e.blurSpans = true; }), {.compose = true}},
        {"a pointer track always composes",
         edit([](Edit& e) { e.pointerTrack = true; }),
         {.compose = true}},
        {"look with zoom",
         edit([](Edit& e) { e.lookActive = e.zoomSpans = true; }),
         {.look = true, .plan = true, .compose = true}},
        {"look while a blur span is selected",
         edit([](Edit& e) { e.lookActive = e.zoomSpans = e.blurSelected = true; }),
         {}},
        {"crop with zoom",
         edit([](Edit& e) {
             e.cropWhole = false;
             e.zoomSpans = true;
         }),
         {.plan = true, .crop = true, .compose = true}},
        {"crop while cropping",
         edit([](Edit& e) {
             e.cropWhole = false;
             e.cropping = e.zoomSpans = true;
         }),
         {}},
        {"webcam with zoom",
         edit([](Edit& e) { e.camFrames = e.camTrack = e.zoomSpans = true; }),
         {.plan = true, .camera = true, .compose = true}},
        {"webcam frames without a track still take the zoom",
         edit([](Edit& e) { e.camFrames = e.zoomSpans = e.pointerTrack = true; }),
         {.plan = true, .compose = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewParts::of(c.edit), c.parts);
    }
}

QImage noiseFrame(QSize size)
{
    QImage image(size, ImageOps::format);
    // The fixed seed gives the same noise on every run. Each pixel is drawn independently, so the
    // grain is high everywhere until something smooths it.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int v = int(random.bounded(256));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

TEST(PreviewCompositor, ABlurredBoxIsSmootherThanTheRestAtTheShownSize)
{
    BlurStore store;
    CamStore cams;
    PreviewCompositor compositor(store, cams, nullptr);
    // The span runs from 1 to 3 s, so the frame composed at 2 is blurred and the one at 0.5 is
    // not.
    store.setValue({{1, 3, {{0.5, 0.5, 0.25, 0.25}}, BlurSegment::Style::blur}});
    compositor.setEditedSize({640, 360});
    // Half the edited size in each direction, so this also covers a blur given in fractions of the
    // picture being placed on a scaled frame.
    compositor.setShownSize({320, 180});
    const QImage frame = noiseFrame({640, 360});

    const QImage inside = compositor.compose(frame, 2);
    ASSERT_EQ(inside.size(), QSize(320, 180));
    const QRect box(176, 106, 64, 30);   // inside the box at the shown size
    const QRect outside(16, 16, 64, 30); // away from it
    // Compared within one frame, because scaling down smooths the noise by itself. Both rectangles
    // had the same scaling, so a tenfold difference can only come from the blur.
    EXPECT_LT(imageGrain(inside, box), imageGrain(inside, outside) / 10);
    // Outside the span's time the same region keeps its grain.
    const QImage before = compositor.compose(frame, 0.5);
    EXPECT_GT(imageGrain(before, box), imageGrain(before, outside) / 2);
}

TEST(PreviewCompositor, FramesAreScaledToTheShownPictureNeverUp)
{
    const QImage frame = noiseFrame({400, 200});
    struct Case
    {
        QSize edited;
        QSize shown;
        QSize result;
    };
    // The factor is shown over edited, never above 1, and applies to the whole frame. 200 / 400
    // halves it; 800 / 400 would double it and leaves it as it is; 100 / 200 halves the full 400 x
    // 200 even though only a crop is seen. An empty shown size leaves the frame unscaled.
    for (const Case& c :
         {Case{{400, 200}, {200, 100}, {200, 100}}, Case{{400, 200}, {800, 400}, {400, 200}},
          // A crop of half the width shown 100 wide: the whole frame at half.
          Case{{200, 200}, {100, 100}, {200, 100}}, Case{{400, 200}, {}, {400, 200}}}) {
        EXPECT_EQ(PreviewCompositor::fitted(frame, c.edited, c.shown).size(), c.result);
    }
}

TEST(VideoBox, TheZoomTransformPutsTheZoomCentreInTheMiddle)
{
    VideoBox box;
    box.resize(400, 300);
    box.aspect = 2; // the picture: 400 x 200 at y 50
    struct Case
    {
        double scale;
        double cx;
        double cy;
        bool identity;
    };
    // A scale of 1.0004 counts as no zoom, and at scale 1 an off-centre zoom point must not shift
    // the picture.
    for (const Case c : {Case{1.0004, 0.25, 0.25, true}, Case{1, 0.1, 0.1, true},
                         Case{2, 0.25, 0.25, false}, Case{3, 0.9, 0.7, false}}) {
        SCOPED_TRACE(c.scale);
        box.setZoom(ZoomPlan::Frame{c.scale, c.cx, c.cy});
        const QTransform transform = box.zoomTransform();
        EXPECT_EQ(transform.isIdentity(), c.identity);
        if (c.identity)
            continue;
        // The centre is a fraction of the picture, not of the box, hence the 50 for the band above
        // it: 0.9, 0.7 is the point (360, 190), which has to land on the box's middle (200, 150).
        const QPointF centre(400 * c.cx, 50 + 200 * c.cy);
        const QPointF mapped = transform.map(centre);
        EXPECT_NEAR(mapped.x(), 200, 1e-9);
        EXPECT_NEAR(mapped.y(), 150, 1e-9);
        EXPECT_NEAR(transform.m11(), c.scale, 1e-12);
    }
    // The last case left a threefold zoom in place, so this shows that clearing the zoom really
    // resets the transform.
    box.setZoom(std::nullopt);
    EXPECT_TRUE(box.zoomTransform().isIdentity());
}

} // namespace
} // namespace zevrin
