/*
 * Checks the log of where the camera bubble stood during a recording. note() appends a place only
 * when it differs enough from the last one kept, and place() later answers the one in force at a
 * time, without blending between two. The order of places therefore carries meaning, including
 * among those with equal times. Encoding and decoding must return the same track, and both refuse
 * it as a whole when one value is bad.
 */
#include "Core/Recording/CameraTrack.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zevrin;

namespace {

using Place = CameraTrack::Place;

} // namespace

TEST(CameraTrack, NoteKeepsOnlyRealChanges)
{
    CameraTrack track{{800, 600}, {}};
    track.note({1, 10, 10, 100, 100, CamShape::circle});
    // Position and size are all off by 0.4 and still count as unchanged, while the shift of
    // exactly 0.5 further down is kept.
    track.note({2, 10.4, 9.6, 100.4, 99.6, CamShape::circle}); // jitter: ignored
    track.note({0.5, 300, 300, 100, 100, CamShape::circle});   // back in time: ignored
    ASSERT_EQ(track.places.size(), 1u);

    // Equal times are allowed here, so a shape change and a move at the same moment both stay, in
    // the order noted.
    track.note({3, 10, 10, 100, 100, CamShape::wide});   // a shape change alone counts
    track.note({3, 10.5, 10, 100, 100, CamShape::wide}); // same time, moved half a point
    EXPECT_EQ(track.places, (std::vector<Place>{{1, 10, 10, 100, 100, CamShape::circle},
                                                {3, 10, 10, 100, 100, CamShape::wide},
                                                {3, 10.5, 10, 100, 100, CamShape::wide}}));
}

TEST(CameraTrack, PlaceAtATime)
{
    EXPECT_EQ(CameraTrack{}.place(5), std::nullopt);
    const Place a{1, 0, 0, 10, 10, CamShape::circle};
    const Place b{2, 5, 5, 10, 10, CamShape::circle};
    const Place c{2, 6, 6, 10, 10, CamShape::tall};
    const Place d{4, 9, 9, 10, 10, CamShape::wide};
    // The last place at or before the time wins. At 2 both b and c qualify and c is later in the
    // list; before the first place, a is answered rather than nothing.
    const CameraTrack track{{100, 100}, {a, b, c, d}};
    const std::pair<double, Place> cases[] = {
        {0, a}, {1, a}, {1.5, a}, {2, c}, {3.9, c}, {4, d}, {100, d},
    };
    for (const auto& [t, expected] : cases)
        EXPECT_EQ(track.place(t), expected) << t;
}

TEST(CameraTrack, LogName)
{
    EXPECT_EQ(CameraTrack::logName("Clip.mov"), "Clip.camera.json");
    // Only the last extension is replaced.
    EXPECT_EQ(CameraTrack::logName("a.b.mp4"), "a.b.camera.json");
    EXPECT_EQ(CameraTrack::logName("plain"), "plain.camera.json");
}

TEST(CameraTrack, JsonRoundTrip)
{
    const CameraTrack track{{1512, 982.5},
                            {{0, 10, 20, 180, 180, CamShape::circle},
                             {1.25, 0.1, 1e-7, 320, 180, CamShape::wide},
                             {2.5, -40, 700, 135, 180, CamShape::tall}}};
    const auto text = track.encoded();
    ASSERT_TRUE(text.has_value());
    // Pins the compact form, the order of keys and the ".0" on whole values. The later comparison
    // is exact, so no digits may be lost in writing.
    EXPECT_EQ(text->substr(0, 53), R"({"area":{"w":1512.0,"h":982.5},"places":[{"t":0.0,"x")");
    EXPECT_EQ(CameraTrack::decode(*text), track);
    // An empty list of places is valid, unlike a missing one.
    EXPECT_EQ(CameraTrack::decode(*CameraTrack{}.encoded()), CameraTrack{});
}

TEST(CameraTrack, JsonRejections)
{
    // Members may come in any order and unknown ones are ignored. The numbers all differ within
    // the place, so two swapped fields would show.
    const char* good =
        R"({"places":[{"shape":1,"h":2,"w":3,"y":4,"x":5,"t":6,"extra":0}],"area":{"h":1,"w":2},"more":[]})";
    ASSERT_EQ(CameraTrack::decode(good),
              (CameraTrack{{2, 1}, {{6, 5, 4, 3, 2, CamShape::rounded}}}));

    // One bad place rejects the whole text. The rows without a note try unknown or fractional
    // shapes, a missing height, a string or boolean as time, a number too large for a double,
    // wrong containers, and text that is cut off or empty.
    const char* bad[] = {
        R"({"area":{"w":2,"h":1}})",       // no places
        R"({"places":[]})",                // no area
        R"({"area":{"w":2},"places":[]})", // area without h
        R"({"area":{"w":2,"h":1},"places":[{"t":0,"x":0,"y":0,"w":1,"h":1,"shape":4}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":0,"x":0,"y":0,"w":1,"h":1,"shape":-1}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":0,"x":0,"y":0,"w":1,"h":1,"shape":1.5}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":0,"x":0,"y":0,"w":1,"shape":0}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":"0","x":0,"y":0,"w":1,"h":1,"shape":0}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":true,"x":0,"y":0,"w":1,"h":1,"shape":0}]})",
        R"({"area":{"w":2,"h":1},"places":[{"t":1e999,"x":0,"y":0,"w":1,"h":1,"shape":0}]})",
        R"({"area":{"w":2,"h":1},"places":{}})",
        R"([])",
        R"({"area":)",
        "",
    };
    for (const char* text : bad)
        EXPECT_EQ(CameraTrack::decode(text), std::nullopt) << text;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A single number that is not finite, in the area or in a place, leaves no text at all.
    EXPECT_EQ((CameraTrack{{nan, 1}, {}}.encoded()), std::nullopt);
    EXPECT_EQ((CameraTrack{
                  {1, 1}, {{0, 0, std::numeric_limits<double>::infinity(), 1, 1, CamShape::circle}}}
                   .encoded()),
              std::nullopt);
}
