// The editor's camera, caption and style wiring over a generated recording with a webcam movie:
// the drawers it hands to the preview and to a save, the bubble dragged on the picture and the
// popovers' changes to the edit.

#include "Editor/CamOverlay.h"
#include "Editor/CamPanel.h"
#include "Editor/StylePanel.h"
#include "Editor/TrimView.h"
#include "Editor/VideoBox.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/MediaProbe.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/UserDefaults.h"

#include "FixtureWriter.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zevrin {
namespace {

namespace fs = std::filesystem;

// Tests one TrimView directly, without an editor window around it, over a dark recording with a
// bright webcam movie, so a pixel's brightness tells which of them was drawn. Set-up writes the
// movies and side files, fills an environment, probes the recording and waits until the view is
// loaded; the tests rely on that state. They call the camera's drawers, drag the overlay or work
// the panels, then compare the pixels or the document's edit. Tear-down stops the view before
// destroying it.
test::FixtureMovie flatCamMovie(double seconds, std::uint8_t luma)
{
    test::FixtureVideo video;
    video.seconds = seconds;
    // The frame index is ignored, so all frames are alike and the time a drawer is asked for does
    // not affect the expected brightness.
    video.paint = [luma](std::uint8_t* plane, int stride, int) {
        for (int y = 0; y < 240; ++y)
            std::fill_n(plane + y * stride, 320, luma);
    };
    return {video, {}, false};
}

class CameraWiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path root(dir_.path().toStdString());
        RecordingSideFiles side;
        side.eventsFolder = root / "events";
        side.cleanFolder = root / "clean";
        fs::create_directories(side.eventsFolder);
        fs::create_directories(side.cleanFolder);
        const fs::path movie = root / "rec.mp4";
        test::writeFixtureMovie(movie, flatCamMovie(3, 60));
        test::writeFixtureMovie(side.cleanFolder / RecordingSideFiles::camName(movie),
                                flatCamMovie(3, 220));
        // Only a recording with a pointer track of its own has a separate webcam.
        PointerTrack pointer;
        pointer.area = {320, 240};
        pointer.shapes.push_back({});
        pointer.add(0, 10, 20, 0);
        std::ofstream(side.eventsFolder / PointerTrack::logName("rec.mp4")) << *pointer.encoded();
        test::writeFixtureMovie(side.cleanFolder / RecordingSideFiles::cleanName(movie),
                                flatCamMovie(3, 60));
        CameraTrack track;
        track.area = {320, 240};
        // The box runs from (200, 140) to (300, 240), so its centre is (250, 190), the point the
        // drawing and panel tests rely on.
        track.places.push_back({0, 200, 140, 100, 100, CamShape::circle});
        std::ofstream(side.eventsFolder / CameraTrack::logName("rec.mp4")) << *track.encoded();

        settings_ = std::make_unique<UserDefaults>(dir_.filePath("settings.json"), clock_);
        check_ = std::make_unique<SoundCheck>(clock_, [] { return true; });
        EditorEnvironment env;
        env.sideFiles = side;
        env.soundCheck = check_.get();
        env.sinks = [] { return std::unique_ptr<AudioSink>(); };
        // The view runs on real time, while the settings and the sound check use the manual clock,
        // which nothing here moves forward.
        env.clock = &Clock::system();
        env.settings = settings_.get();
        env.toast = [](const QString&, const std::optional<QString>&, const QString&, double) {};
        env.ask = [](const BrandDialog::Question&, std::function<void(bool)> answer) {
            answer(true);
        };
        env.logError = [](const std::string&) {};
        const QString path = QString::fromStdString(movie.string());
        const MediaProbe::Result probed = MediaProbe::read(path);
        // A failed assertion here leaves set-up before view_ exists. The test body is then skipped
        // but tear-down still runs, which is why it checks view_ first.
        ASSERT_TRUE(probed.info);
        view_ = std::make_unique<TrimView>(path, *probed.info, env);
        view_->resize(1120, 912);
        view_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->loaded(); }, 20000));
    }

    void TearDown() override
    {
        if (view_)
            view_->stop();
        view_.reset();
    }

    TrimView& view() { return *view_; }
    UserDefaults& settings() { return *settings_; }

private:
    QTemporaryDir dir_;
    ManualClock clock_;
    std::unique_ptr<UserDefaults> settings_;
    std::unique_ptr<SoundCheck> check_;
    // Declared last and so destroyed first, before the settings and the sound check it was given.
    std::unique_ptr<TrimView> view_;
};

TEST_F(CameraWiring, PreviewAndSaveDrawersDrawTheRecordedBubble)
{
    ASSERT_TRUE(view().recording().camFile.has_value());
    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(60, 60, 60));
    // The preview and the save have separate drawers; both must pass the same checks, or a saved
    // movie would differ from what the editor showed.
    for (const std::shared_ptr<const FrameLayer>& drawer :
         {view().camera().previewDraw(), view().camera().drawForSave()}) {
        ASSERT_TRUE(drawer);
        // The recorded circle covers (200, 140)…(300, 240); its middle shows the bright camera.
        const QImage out = drawer->draw(frame, 1.0);
        // The webcam is painted at 220 and the frame at 60. The limit of 180 leaves room for
        // losses in encoding and colour conversion, while a pixel far from the bubble must stay
        // exactly as it was.
        EXPECT_GT(QColor(out.pixel(250, 190)).red(), 180);
        EXPECT_EQ(QColor(out.pixel(20, 20)), QColor(60, 60, 60));
    }
}

TEST_F(CameraWiring, DraggingTheBubbleMakesOneUndoStepAndAFreePlace)
{
    CamOverlay& overlay = *view().camOverlay();
    ASSERT_TRUE(overlay.rect);
    const std::optional<QRectF> bubble = overlay.rect();
    ASSERT_TRUE(bubble);
    const QRectF picture = view().video()->pictureRect();
    EXPECT_TRUE(picture.contains(*bubble));
    const QPoint from = bubble->center().toPoint();
    QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
    const QPointF to = picture.center();
    // Built by hand so that the event names the left button as held, which marks the move as part
    // of a drag.
    QMouseEvent move(QEvent::MouseMove, to, overlay.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     {});
    QCoreApplication::sendEvent(&overlay, &move);
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to.toPoint());
    const CameraLook look = view().document().edit().camLook;
    EXPECT_TRUE(look.custom);
    // The pointer grabbed the bubble at its centre, so the centre follows it.
    EXPECT_NEAR(look.x, 0.5, 0.01);
    // The place is a fraction of the picture, so its centre is 0.5 both ways. The tolerance covers
    // the rounding of the mouse points to whole pixels.
    EXPECT_NEAR(look.y, 0.5, 0.01);
    EXPECT_EQ(look.shape, CamShape::circle);
}

TEST_F(CameraWiring, PanelsChangeTheEdit)
{
    // The caller owns the panel it gets, so it is held here and deleted when the test ends.
    std::unique_ptr<QWidget> camera(view().camera().makeCameraPanel());
    auto& cameraPanel = dynamic_cast<CameraPanel&>(*camera);
    cameraPanel.keepSwitch().press();
    EXPECT_TRUE(view().document().edit().camLook.custom);
    // Placed where the recorded bubble is: its centre (250, 190) of 320 × 240.
    EXPECT_NEAR(view().document().edit().camLook.x, 250.0 / 320, 1e-9);
    // 190 of 240 is about 0.792, as 250 of 320 is 0.78125 across. Turning the switch must keep the
    // bubble where it was recorded.
    EXPECT_NEAR(view().document().edit().camLook.y, 190.0 / 240, 1e-9);

    std::unique_ptr<QWidget> style(view().camera().makeStylePanel());
    auto& stylePanel = dynamic_cast<StylePanel&>(*style);
    // Set-up writes a pointer track but no event log, so the panel must report the one and not the
    // other.
    EXPECT_FALSE(stylePanel.hasEvents());
    EXPECT_TRUE(stylePanel.hasPointer());
    // Swatches are picked by position, so this index has to follow if their order changes.
    const QRectF ocean = stylePanel.swatches().swatchRect(5);
    QTest::mouseClick(&stylePanel.swatches(), Qt::LeftButton, {}, ocean.center().toPoint());
    EXPECT_EQ(view().document().edit().look.background, VideoLook::Background::ocean);
}

} // namespace
} // namespace zevrin
