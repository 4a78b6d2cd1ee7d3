// Which probed recordings the editor refuses before any window opens, and in which words.

#include "Editor/RecordingLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zevrin {
namespace {

MediaProbe::Result probedMovie(double seconds, Size picture = {1920, 1080}, bool video = true)
{
    MediaInfo info;
    info.path = QStringLiteral("/r/rec.mp4");
    info.duration = seconds;
    MediaTrack track;
    track.kind = video ? TrackKind::video : TrackKind::audio;
    track.duration = seconds;
    track.naturalSize = picture;
    info.tracks.push_back(track);
    return {info, {}};
}

TEST(RecordingLoader, RefusesWhatCannotBeEdited)
{
    struct Case
    {
        const char* name;
        MediaProbe::Result probed;
        const char* detail; // empty: accepted
    };
    const Case cases[] = {
        // The reader's words are English and FFmpeg's: they go to the log, not to the user.
        {"unreadable",
         {std::nullopt, QStringLiteral("The movie is damaged (x).")},
         "The video couldn't be read."},
        {"sound only", probedMovie(5, {}, false), "This file has no picture to edit."},
        {"picture of no size", probedMovie(5, {0, 0}), "This file has no picture to edit."},
        // The zoom camera plans 60 frames a second: a container claiming days is refused here,
        // not when the plan is made.
        {"two days", probedMovie(48 * 3600), "This video is too long to edit."},
        {"not a number", probedMovie(std::numeric_limits<double>::quiet_NaN()),
         "This video is too long to edit."},
        {"a day", probedMovie(24 * 3600), ""},
        {"short", probedMovie(0.8), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = RecordingLoader::check(c.probed);
        if (!*c.detail) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->heading, QStringLiteral("This video can't be opened"));
        EXPECT_EQ(refusal->detail, QString::fromUtf8(c.detail));
    }
}

} // namespace
} // namespace zevrin
