// What the editor's inspector row says and shows for each kind of selection.

#include "Editor/EditorInspector.h"
#include "Core/Edit/RecEvents.h"

#include <gtest/gtest.h>

namespace zevrin {
namespace {

using EditorInspector::Mode;

// Every part gets the same length of ten seconds, so spans and clips added by a test share one
// time line.
EditState tenSeconds()
{
    EditState edit;
    edit.range = TrimRange(10);
    edit.zoom = PieceTrack<ZoomSegment>(10);
    edit.blur = PieceTrack<BlurSegment>(10);
    edit.captions = PieceTrack<Caption>(10);
    edit.clips = ClipList(10);
    return edit;
}

// The member pointer picks which kind is selected, so one helper serves all four. It writes the
// field directly and checks no index, which lets a test pass one past the list.
EditSelection selecting(std::optional<size_t> EditSelection::*field, size_t i,
                        std::optional<size_t> box = std::nullopt)
{
    EditSelection selection;
    selection.*field = i;
    selection.box = box;
    return selection;
}

EditorInspector::View describe(const EditState& edit, EditSelection selection = {},
                               const RecEvents* events = nullptr, bool camMovie = false)
{
    // The input holds plain pointers to the edit and the events, so both must live until describe
    // returns.
    EditorInspector::Input input;
    input.edit = &edit;
    input.selection = selection;
    input.events = events;
    input.camMovie = camMovie;
    return EditorInspector::describe(input);
}

TEST(EditorInspector, ZoomOverviewTexts)
{
    // The three logs differ only in their events: a click, a pointer move, and none at all. Only
    // the click enables automatic zooming.
    const RecEvents clicks("a.mp4", {100, 100}, {{"L", 1, 10, 10}});
    const RecEvents moves("a.mp4", {100, 100}, {{"M", 1, 10, 10}});
    const RecEvents none("a.mp4", {100, 100}, {});
    EditState edit = tenSeconds();
    struct Case
    {
        const RecEvents* events;
        int zooms;
        const char* title;
        const char* detail;
        bool autoEnabled;
    };
    const Case cases[] = {
        {nullptr, 0, "Zoom level", "Clicks weren't recorded for this video. Add zooms by hand.",
         false},
        {&moves, 0, "Zoom level", "No clicks or typing in this video. Add zooms by hand.", false},
        // A log kept but empty: nothing was clicked or typed either.
        {&none, 0, "Zoom level", "No clicks or typing in this video. Add zooms by hand.", false},
        {&clicks, 0, "Zoom level", "Zooms in where you click and type", true},
        {&clicks, 1, "All zooms", "1 zoom · click one to change it", true},
        {&clicks, 3, "All zooms", "3 zooms · click one to change it", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // A new track for each case, so zooms from the case before are not counted. Up to three
        // are added, at 1, 4 and 7 seconds, spaced so that they do not overlap.
        edit.zoom = PieceTrack<ZoomSegment>(10);
        for (int i = 0; i < c.zooms; ++i)
            edit.zoom.add(1 + 3 * i, 2);
        const EditorInspector::View v = describe(edit, {}, c.events);
        EXPECT_EQ(v.mode, Mode::zoomOverview);
        // The texts hold characters outside ASCII, such as the middle dot, so they are decoded as
        // UTF-8 before comparing.
        EXPECT_EQ(v.title, QString::fromUtf8(c.title));
        EXPECT_EQ(v.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(v.autoEnabled, c.autoEnabled);
        EXPECT_EQ(v.shown.clearZooms, c.zooms > 0);
        EXPECT_TRUE(v.shown.autoZoom && v.shown.addZoom && v.shown.scaleChips);
        EXPECT_FALSE(v.shown.deleteZoom);
        EXPECT_EQ(v.scaleChip, 2);
    }
}

TEST(EditorInspector, ClipTexts)
{
    EditState edit = tenSeconds();
    edit.clips.split(4);
    // The split at 4 leaves a second clip of 6 seconds, which at double speed plays in 3. The
    // detail gives both lengths and then the clip's place in the recording.
    edit.clips.setSpeed(1, 2);
    // Index 1 reads as clip 2, since the texts count from one. The last argument says there is a
    // camera movie, without which hideCam is not shown.
    EditorInspector::View v = describe(edit, selecting(&EditSelection::clip, 1), nullptr, true);
    EXPECT_EQ(v.mode, Mode::clip);
    EXPECT_EQ(v.title, QStringLiteral("Clip 2 of 2"));
    EXPECT_EQ(v.detail, QStringLiteral("00:06.0 plays in 00:03.0  ·  00:04.0 – 00:10.0"));
    EXPECT_EQ(v.speedChip, 2);
    EXPECT_TRUE(v.shown.cutClip && v.shown.joinClip && v.shown.hideCam);
    EXPECT_FALSE(v.shown.restoreClip || v.shown.showCam || v.shown.scaleChips);

    // Speed 0 means cut out: restoring replaces cutting, and the speed chips fade.
    edit.clips.setSpeed(0, 0);
    v = describe(edit, selecting(&EditSelection::clip, 0));
    EXPECT_EQ(v.detail, QStringLiteral("00:04.0 cut out  ·  00:00.0 – 00:04.0"));
    EXPECT_TRUE(v.shown.restoreClip);
    EXPECT_FALSE(v.shown.cutClip || v.shown.hideCam);
    EXPECT_TRUE(v.speedChipsFaded);
    // An index past the clips counts as no selection.
    EXPECT_EQ(describe(edit, selecting(&EditSelection::clip, 7)).mode, Mode::zoomOverview);
}

TEST(EditorInspector, BlurCaptionAndZoomSpanTexts)
{
    EditState edit = tenSeconds();
    // The track works out the span and hands its ends to the callback. Asked for 2 seconds, it
    // starts half a second earlier and runs for three, giving 1.5 to 4.5.
    edit.blur.add(2, [](double s, double e) {
        return BlurSegment{s, e, {BlurBox::standard}, BlurSegment::Style::pixelate};
    });
    EditorInspector::View v = describe(edit, selecting(&EditSelection::blur, 0, 0));
    EXPECT_EQ(v.title, QStringLiteral("Blur 1 of 1"));
    EXPECT_EQ(v.detail, QStringLiteral("1 box · drag on the picture  ·  00:01.5 – 00:04.5"));
    EXPECT_EQ(v.styleChip, 1);
    // A lone box has no delete button of its own; it appears once the span has more than one box.
    EXPECT_FALSE(v.shown.deleteBox);
    EXPECT_FALSE(v.shown.captionMenu);
    // Boxes are changed through update while the span keeps its times, so only the start of the
    // detail needs checking again.
    edit.blur.update(0, [](BlurSegment& s) { s.boxes.assign(3, BlurBox::standard); });
    v = describe(edit, selecting(&EditSelection::blur, 0, 1));
    EXPECT_TRUE(v.detail.startsWith(QStringLiteral("3 boxes")));
    EXPECT_TRUE(v.shown.deleteBox);

    edit.captions.add(6, [](double s, double e) { return Caption{s, e, "hello"}; });
    v = describe(edit, selecting(&EditSelection::caption, 0));
    EXPECT_EQ(v.title, QStringLiteral("Caption 1 of 1"));
    EXPECT_EQ(v.detail, QStringLiteral("00:05.5 – 00:08.5"));
    EXPECT_TRUE(v.shown.captionField && v.shown.captionMenu);
    EXPECT_FALSE(v.shown.scaleChips || v.shown.autoZoom);

    edit.zoom.add(1, 2.5);
    v = describe(edit, selecting(&EditSelection::zoom, 0));
    EXPECT_EQ(v.title, QStringLiteral("Zoom 1 of 1"));
    EXPECT_EQ(v.detail, QStringLiteral("00:00.5 – 00:03.5  ·  00:03.0"));
    // A scale of 2.5 gives chip 3, so the number is a chip's position and not the scale itself.
    EXPECT_EQ(v.scaleChip, 3);
    EXPECT_TRUE(v.shown.deleteZoom);
    // With captions and a zoom span selected, the caption menu stays hidden.
    EXPECT_FALSE(v.shown.captionMenu);
    // With nothing selected the menu is back, because the edit has a caption. Above, before any
    // was added, it stayed hidden.
    EXPECT_TRUE(describe(edit).shown.captionMenu);
}

TEST(EditorInspector, KeptText)
{
    TrimRange range(10);
    ClipList clips(10);
    EXPECT_EQ(EditorInspector::keptText(range, clips),
              QStringLiteral("Keeping 00:10.0  (00:00.0 – 00:10.0)"));
    // The splits make clips 0–2, 2–4 and 4–10. Cutting the middle one takes 2 seconds from the new
    // length, while the kept range, which only trimming moves, still reads 10.
    clips.split(2);
    clips.split(4);
    clips.setSpeed(1, 0);
    EXPECT_EQ(EditorInspector::keptText(range, clips),
              QStringLiteral("New length 00:08.0  ·  Keeping 00:10.0  (00:00.0 – 00:10.0)"));
}

TEST(EditorInspector, FillReplacesPlaceholdersInOrder)
{
    EXPECT_EQ(EditorInspector::fill(QStringLiteral("%@ plays in %@"), {"a", "b"}),
              QStringLiteral("a plays in b"));
    // The first value is itself a placeholder and must come out as it is: text already filled in
    // is not searched again, so "2" goes to the second place.
    EXPECT_EQ(EditorInspector::fill(QStringLiteral("Clip %d of %d"), {"%d", "2"}),
              QStringLiteral("Clip %d of 2"));
    // Values left over when the placeholders run out are ignored.
    EXPECT_EQ(EditorInspector::fill(QStringLiteral("none"), {"x"}), QStringLiteral("none"));
}

} // namespace
} // namespace zevrin
