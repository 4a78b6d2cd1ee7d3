// The webcam reader and the bubble drawer on a real movie whose frames show their own index.

#include "Export/CamFrames.h"
#include "Platform/Media/MediaProbe.h"

#include "ReadFixtures.h"

#include <gtest/gtest.h>

namespace zevrin {
namespace {

std::shared_ptr<CamFrames> openIndexedCam()
{
    const MediaProbe::Result probed = MediaProbe::read(ReadFixtures::indexed());
    EXPECT_TRUE(probed.info) << probed.error.toStdString();
    return probed.info ? CamFrames::open(*probed.info) : nullptr;
}

int camShownIndex(const QImage& image)
{
    return image.isNull() ? -1 : ReadFixtures::frameIndex(image);
}

TEST(CamFrames, ReadsForwardAndStartsAgainOnlyWhenTimeJumps)
{
    const std::shared_ptr<CamFrames> frames = openIndexedCam();
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->startedAt(), -1);
    // The fixture has 30 frames a second for 4 s: frame k starts at k / 30.
    struct Step
    {
        double t;
        int frame;
        int starts;
        double startedAt;
    };
    const Step steps[] = {
        {1.000, 30, 1, 0.9},  // the first request starts 0.1 s early
        {1.033, 31, 1, 0.9},  // 1.0333 lies within the millisecond allowance
        {1.066, 32, 1, 0.9},  // read on
        {1.0666, 32, 1, 0.9}, // less than a millisecond back: no new start
        {0.5, 15, 2, 0.4},    // back
        {1.9995, 60, 2, 0.4}, // 2.0 is within the allowance, and under 2 s ahead
        {3.95, 118, 2, 0.4},  // 1.95 s ahead: still read on
        {9.0, 119, 3, 8.9},   // far ahead, past the end: the last frame
        {12.0, 119, 3, 8.9},  // and stays the answer without starting again
        {3.0, 90, 4, 2.9},    // back into the movie
    };
    for (const Step& step : steps) {
        EXPECT_EQ(camShownIndex(frames->image(step.t)), step.frame) << step.t;
        EXPECT_EQ(frames->starts(), step.starts) << step.t;
        EXPECT_NEAR(frames->startedAt(), step.startedAt, 1e-9) << step.t;
    }
}

TEST(CamFrames, NothingBeforeTheFirstFrameOrAfterClosing)
{
    const std::shared_ptr<CamFrames> frames = openIndexedCam();
    ASSERT_TRUE(frames);
    EXPECT_TRUE(frames->image(-0.5).isNull());
    EXPECT_EQ(camShownIndex(frames->image(0)), 0);
    frames->close();
    EXPECT_TRUE(frames->image(0.5).isNull());
    EXPECT_TRUE(frames->image(0).isNull());
}

TEST(CamFrames, NoReaderForAMovieWithoutPictures)
{
    const MediaProbe::Result probed = MediaProbe::read(ReadFixtures::audioOnly());
    ASSERT_TRUE(probed.info);
    EXPECT_EQ(CamFrames::open(*probed.info), nullptr);
}

TEST(CamFrames, ADamagedMovieGivesNoPictureAndNoError)
{
    MediaInfo gone;
    MediaTrack track;
    track.path = ReadFixtures::textAsMovie();
    track.streamIndex = 0;
    gone.tracks = {track};
    const std::shared_ptr<CamFrames> frames = CamFrames::open(gone);
    ASSERT_TRUE(frames);
    EXPECT_TRUE(frames->image(1).isNull());
    EXPECT_TRUE(frames->image(1.1).isNull());
}

// A grey 320 x 180 frame.
QImage camGreyFrame()
{
    QImage frame(320, 180, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(100, 100, 100));
    return frame;
}

TEST(CamDraw, DrawsTheBubbleOnlyWhereTheLookAndTheHiddenSpansAllowIt)
{
    const std::shared_ptr<CamFrames> frames = openIndexedCam();
    ASSERT_TRUE(frames);
    CameraLook centred;
    centred.custom = true;
    centred.x = 0.5;
    centred.y = 0.5;
    centred.size = 0.5; // a 90-pixel circle around (160, 90)
    CameraLook hiddenLook = centred;
    hiddenLook.show = false;
    const CameraLook following; // follows a track, and there is none
    const QColor grey(100, 100, 100);

    struct Case
    {
        const char* name;
        CameraLook look;
        double t;
        bool drawn;
    };
    const Case cases[] = {
        {"custom", centred, 2.5, true},
        {"hidden span start", centred, 1.0, false},
        {"hidden span end", centred, 2.0, false},
        {"look hidden", hiddenLook, 2.5, false},
        {"following without a track", following, 2.5, false},
        {"before the first frame", centred, -1, false},
    };
    for (const Case& c : cases) {
        const CamDraw draw(frames, std::nullopt, c.look, {{1.0, 2.0}});
        const QImage out = draw.draw(camGreyFrame(), c.t);
        ASSERT_EQ(out.size(), QSize(320, 180)) << c.name;
        // The white border lies inside the bubble's edge, 3 pixels wide; the corner is the frame.
        EXPECT_EQ(QColor(out.pixel(116, 90)) == QColor(Qt::white), c.drawn) << c.name;
        EXPECT_EQ(QColor(out.pixel(160, 10)), grey) << c.name;
        EXPECT_EQ(QColor(out.pixel(2, 2)), grey) << c.name;
    }

    // The camera's picture fills the bubble: its centre shows the fixture's grey bottom half
    // or a bright or dark block, never the frame.
    const CamDraw draw(frames, std::nullopt, centred, {});
    const QImage out = draw.draw(camGreyFrame(), 2.5);
    EXPECT_NE(QColor(out.pixel(160, 110)), grey);

    frames->close();
    EXPECT_EQ(QColor(draw.draw(camGreyFrame(), 2.5).pixel(116, 90)), grey);
}

} // namespace
} // namespace zevrin
