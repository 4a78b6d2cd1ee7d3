// The pointer recorder over a fake pointer, cursor and clock: what the engine is fed, what the
// tracks keep, the side files and the clean-up of old side copies.

#include "Recorder/PointerRecorder.h"
#include "Editor/RecordingSideFiles.h"
#include "Platform/Runtime/Clock.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace zevrin;
namespace fs = std::filesystem;

namespace {

// A cursor picture of one colour, `side` device pixels square at scale 1.
PointerRecorder::Cursor solidCursor(QRgb colour, double side, double hotX, double hotY)
{
    QImage image(static_cast<int>(side), static_cast<int>(side),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return {image, side, side, hotX, hotY};
}

class PointerRecorderFixture : public ::testing::Test
{
protected:
    // The recorded area: 200 x 100 points whose bottom-left corner is at (100, 50).
    const Rect area{100, 50, 200, 100};

    ManualClock clock;
    Point pointer{150, 120};
    std::optional<PointerRecorder::Cursor> cursor = solidCursor(qRgb(0, 0, 0), 16, 2, 3);
    std::optional<double> scale = 1.0;
    std::optional<double> movieTime;
    QTemporaryDir dir;

    std::unique_ptr<PointerRecorder> make()
    {
        PointerRecorder::Sources sources;
        sources.pointer = [this] { return pointer; };
        sources.cursor = [this] { return cursor; };
        sources.scale = [this](Rect) { return scale; };
        sources.eventsFolder = eventsFolder();
        auto recorder = std::make_unique<PointerRecorder>(clock, std::move(sources));
        return recorder;
    }
    void rolling(PointerRecorder& recorder)
    {
        recorder.setVideoTime([this] { return movieTime; });
    }
    fs::path eventsFolder() const { return fs::path(dir.filePath("rec-events").toStdString()); }
    fs::path cleanFolder() const { return fs::path(dir.filePath("rec-clean").toStdString()); }
};

} // namespace

TEST_F(PointerRecorderFixture, SamplesAreRelativeToTheAreaAndDrawnWithin40Points)
{
    struct Case
    {
        Point at;
        double x, y;
        bool drawn;
    };
    // The area spans x 100..300 and y 50..150 (bottom-left origin); recorded y runs down from
    // its top edge at 150.
    const std::vector<Case> cases = {
        {{150, 120}, 50, 30, true},   {{100, 150}, 0, 0, true}, // the top-left corner
        {{61, 120}, -39, 30, true},                             // 39 points left of the area
        {{339, 11}, 239, 139, true},                            // 39 right, 39 below
        {{59, 120}, -41, 30, false},                            // 41 points left
        {{150, 191}, 50, -41, false},                           // 41 points above
    };
    auto recorder = make();
    recorder->start(area);
    rolling(*recorder);
    double t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        pointer = c.at;
        movieTime = t += 0.1;
        recorder->sample();
        const auto fed = recorder->feed()->value();
        ASSERT_EQ(fed.has_value(), c.drawn);
        if (fed) {
            EXPECT_DOUBLE_EQ(fed->x, c.x);
            EXPECT_DOUBLE_EQ(fed->y, c.y);
            EXPECT_EQ(fed->image.size(), QSize(16, 16));
            EXPECT_EQ(fed->hotX, 2);
            EXPECT_EQ(fed->hotY, 3);
        }
        const PointerTrack& track = recorder->track();
        EXPECT_DOUBLE_EQ(track.x.back(), c.x);
        EXPECT_DOUBLE_EQ(track.y.back(), c.y);
        EXPECT_EQ(track.s.back(), c.drawn ? 0 : -1);
    }
    EXPECT_EQ(recorder->track().area, (RecEvents::Area{200, 100}));
    recorder->stop();
}

TEST_F(PointerRecorderFixture, PausedTicksFeedTheEngineButAddNothing)
{
    auto recorder = make();
    recorder->setBubble([] { return std::pair{Rect(120, 60, 40, 30), CamShape::circle}; });
    recorder->start(area);
    rolling(*recorder);
    // Not rolling yet (no movie time): the feeds follow, the tracks stay empty.
    recorder->sample();
    EXPECT_TRUE(recorder->feed()->value().has_value());
    ASSERT_TRUE(recorder->camera()->place().has_value());
    EXPECT_TRUE(recorder->track().isEmpty());
    EXPECT_TRUE(recorder->camTrack().places.empty());

    movieTime = 1.0;
    recorder->sample();
    pointer = {160, 120};
    recorder->sample(); // the same movie time: no second sample
    EXPECT_EQ(recorder->track().t, std::vector<double>{1.0});

    movieTime.reset(); // paused
    pointer = {170, 120};
    recorder->sample();
    EXPECT_DOUBLE_EQ(recorder->feed()->value()->x, 70);
    EXPECT_EQ(recorder->track().t.size(), 1U);
    EXPECT_EQ(recorder->camTrack().places.size(), 1U);
    recorder->stop();
}

TEST_F(PointerRecorderFixture, BubblePlaceAndCornerRadiusByShape)
{
    struct Case
    {
        CamShape shape;
        double radius;
    };
    const std::vector<Case> cases = {{CamShape::circle, 15},
                                     {CamShape::rounded, 0.18 * 30},
                                     {CamShape::wide, 16},
                                     {CamShape::tall, 16}};
    for (const Case& c : cases) {
        auto recorder = make();
        // Bubble 40 x 30 with its bottom-left at (120, 60): its top is 60 below the area's top.
        recorder->setBubble([&c] { return std::pair{Rect(120, 60, 40, 30), c.shape}; });
        recorder->start(area);
        rolling(*recorder);
        movieTime = 0.5;
        recorder->sample();
        const auto place = recorder->camera()->place();
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->rect, Rect(20, 60, 40, 30));
        EXPECT_DOUBLE_EQ(place->radius, c.radius);
        ASSERT_EQ(recorder->camTrack().places.size(), 1U);
        EXPECT_EQ(recorder->camTrack().places[0],
                  (CameraTrack::Place{0.5, 20, 60, 40, 30, c.shape}));
        // The bubble goes: no place for the engine.
        recorder->setBubble({});
        recorder->sample();
        EXPECT_FALSE(recorder->camera()->place().has_value());
        recorder->stop();
    }
}

TEST_F(PointerRecorderFixture, CursorPicturesAreStoredOnceAndExaminedOnChangeOrEveryHalfSecond)
{
    auto recorder = make();
    recorder->start(area);
    rolling(*recorder);
    movieTime = 0.0;
    ASSERT_EQ(recorder->track().shapes.size(), 1U);

    // A new picture of the same size and hot spot is noticed only after half a second.
    cursor = solidCursor(qRgb(255, 0, 0), 16, 2, 3);
    clock.advance(0.4);
    movieTime = 0.4;
    recorder->sample();
    EXPECT_EQ(recorder->track().s.back(), 0);
    clock.advance(0.2);
    movieTime = 0.6;
    recorder->sample();
    EXPECT_EQ(recorder->track().s.back(), 1);
    EXPECT_EQ(recorder->track().shapes.size(), 2U);

    // The first picture again with another hot spot: the earlier shape, its hot spot kept.
    cursor = solidCursor(qRgb(0, 0, 0), 16, 8, 8);
    movieTime = 0.7;
    recorder->sample();
    EXPECT_EQ(recorder->track().s.back(), 0);
    EXPECT_EQ(recorder->track().shapes.size(), 2U);
    EXPECT_EQ(recorder->track().shapes[0].hotX, 2);
    EXPECT_EQ(recorder->feed()->value()->hotX, 2);
    recorder->stop();
}

TEST_F(PointerRecorderFixture, WithoutAScreenUnderTheAreaPicturesAreRenderedAtScale2)
{
    scale.reset();
    auto recorder = make();
    recorder->start(area);
    const auto fed = recorder->feed()->value();
    ASSERT_TRUE(fed.has_value());
    EXPECT_EQ(fed->image.size(), QSize(32, 32));
    EXPECT_EQ(fed->w, 16);
    const QImage stored =
        QImage::fromData(recorder->track().shapes[0].png.data(),
                         static_cast<int>(recorder->track().shapes[0].png.size()), "PNG");
    EXPECT_EQ(stored.size(), QSize(32, 32));
    recorder->stop();
}

TEST_F(PointerRecorderFixture, StartWhileSamplingBeginsAfresh)
{
    auto recorder = make();
    recorder->setBubble([] { return std::pair{Rect(120, 60, 40, 30), CamShape::circle}; });
    recorder->start(area);
    rolling(*recorder);
    movieTime = 1;
    recorder->sample();
    ASSERT_FALSE(recorder->track().isEmpty());
    EXPECT_TRUE(recorder->isSampling());

    recorder->start(Rect(0, 0, 50, 50));
    EXPECT_TRUE(recorder->isSampling());
    EXPECT_TRUE(recorder->track().isEmpty());
    EXPECT_TRUE(recorder->camTrack().places.empty());
    EXPECT_EQ(recorder->track().area, (RecEvents::Area{50, 50}));
    // The movie clock went back to "not rolling" with the restart.
    recorder->sample();
    EXPECT_TRUE(recorder->track().isEmpty());
    recorder->stop();
    EXPECT_FALSE(recorder->isSampling());
}

TEST_F(PointerRecorderFixture, SavedTracksReadBackThroughTheEditorsReader)
{
    auto recorder = make();
    recorder->setBubble([] { return std::pair{Rect(120, 60, 40, 30), CamShape::tall}; });
    recorder->start(area);
    // Nothing sampled while rolling: no file, and false.
    EXPECT_FALSE(recorder->save(QStringLiteral("/videos/Empty.mp4")));
    EXPECT_FALSE(fs::exists(eventsFolder() / "Empty.pointer.json"));

    recorder->start(area);
    rolling(*recorder);
    for (int i = 1; i <= 3; ++i) {
        movieTime = i * 0.1;
        pointer = {150.0 + i, 120};
        recorder->sample();
    }
    ASSERT_TRUE(recorder->save(QStringLiteral("/videos/Talk.mp4")));
    EXPECT_FALSE(recorder->isSampling());
    ASSERT_TRUE(recorder->saveCamera(QStringLiteral("/videos/Talk.mp4")));

    // The editor finds them once the side copies are there.
    RecordingSideFiles side{eventsFolder(), cleanFolder()};
    EXPECT_FALSE(side.pointer("/videos/Talk.mp4").has_value());
    fs::create_directories(cleanFolder());
    std::ofstream(cleanFolder() / "Talk.mov") << "movie";
    std::ofstream(cleanFolder() / "Talk.cam.mov") << "movie";
    const auto pointerSide = side.pointer("/videos/Talk.mp4");
    ASSERT_TRUE(pointerSide.has_value());
    EXPECT_EQ(pointerSide->track, recorder->track());
    const auto cameraSide = side.camera("/videos/Talk.mp4");
    ASSERT_TRUE(cameraSide.has_value());
    EXPECT_EQ(cameraSide->track, recorder->camTrack());

    // The names the controller moves the side copies to are the ones the editor reads.
    EXPECT_EQ(recorder->cleanURL(QStringLiteral("/videos/Talk.mp4")).section('/', -1),
              QStringLiteral("Talk.mov"));
    EXPECT_EQ(recorder->camURL(QStringLiteral("/videos/Talk.mp4")).section('/', -1),
              QStringLiteral("Talk.cam.mov"));
}

TEST_F(PointerRecorderFixture, SaveReportsAFolderThatCannotBeMade)
{
    // A file where the folder should be.
    std::ofstream(dir.filePath("rec-events").toStdString()) << "not a folder";
    auto recorder = make();
    recorder->start(area);
    rolling(*recorder);
    movieTime = 1;
    recorder->sample();
    EXPECT_FALSE(recorder->save(QStringLiteral("/videos/Talk.mp4")));
    EXPECT_FALSE(recorder->saveCamera(QStringLiteral("/videos/Talk.mp4")));
}

TEST(PointerRecorder, TidyDeletesOnlyMoviesOlderThan30Days)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const auto now = fs::file_time_type::clock::now();
    using days = std::chrono::duration<int, std::ratio<86400>>;
    struct Case
    {
        const char* name;
        int age; // days
        bool kept;
    };
    const std::vector<Case> cases = {
        {"Old.mov", 31, false},      {"Old.cam.mov", 31, false}, {"Young.mov", 29, true},
        {"Young.cam.mov", 29, true}, {"Old.mp4", 31, true},      {"Old.pointer.json", 31, true},
        {"Oldmov", 31, true},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.name) << "x";
        fs::last_write_time(folder / c.name, now - days(c.age));
    }
    PointerRecorder::tidy(folder, now);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), c.kept) << c.name;
    // A folder that is not there is no failure.
    PointerRecorder::tidy(folder / "missing", now);
}
