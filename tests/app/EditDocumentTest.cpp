// The edit document without a window: the one change path and what its observers hear, undo and
// redo with the selections they leave, the undo limit, gestures that change nothing, the
// selection rule, and the commands checked on the edit they leave.

#include "Editor/EditDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using zevrin::ClipList;
using zevrin::CropRect;
using zevrin::EditSelection;
using zevrin::EditState;
using zevrin::ExportOptions;
using zevrin::MusicLook;
using zevrin::RecEvents;
using zevrin::VideoLook;
using Document = zevrin::EditDocument;

namespace {

// A document over a 10-second recording that writes down what its observers hear.
class EditDocument : public ::testing::Test
{
protected:
    // The observers go in before start, and the list is cleared after it, so a test hears only
    // what its own calls cause.
    void SetUp() override
    {
        // Each lambda keeps only the pointer to its part's name, which works because the callers
        // pass string literals that outlive the fixture.
        auto note = [this](const char* part) { return [this, part] { heard.push_back(part); }; };
        doc.observers.range = note("range");
        doc.observers.zoom = note("zoom");
        doc.observers.blur = note("blur");
        doc.observers.captions = note("captions");
        doc.observers.clips = note("clips");
        doc.observers.look = note("look");
        doc.observers.cam = note("cam");
        // Music is the one part whose observer also gets the value from before the change, kept
        // here for tests to compare.
        doc.observers.music = [this](const MusicLook& old) {
            heard.push_back("music");
            oldMusic = old;
        };
        doc.observers.crop = note("crop");
        doc.observers.selection = [this](const EditSelection&) { heard.push_back("selection"); };
        doc.start(10, {});
        heard.clear();
    }

    // The sound-state rules of every part of the edit; empty when all hold.
    std::string broken() const
    {
        const EditState& e = doc.edit();
        // Each check returns its complaints as text, so joining them gives one string that names
        // every broken rule and is empty when none is. The crop check also needs a picture size,
        // here 1920 by 1080.
        std::string why = e.zoom.checkInvariants() + e.blur.checkInvariants() +
                          e.captions.checkInvariants() + e.clips.checkInvariants() +
                          e.crop.checkInvariants(1920, 1080);
        // The selected box is left out of the count, since it belongs to a selected blur and does
        // not compete with it.
        const EditSelection& s = doc.selection();
        const int selected = int(s.zoom.has_value()) + int(s.clip.has_value()) +
                             int(s.blur.has_value()) + int(s.caption.has_value());
        if (selected > 1)
            why += " more than one selection";
        // An empty optional compares less than any number, so an unset selection never counts as
        // past the end here. The checks below test for a value before they dereference.
        if (s.zoom >= e.zoom.size() && s.zoom)
            why += " zoom selection past the list";
        if (s.blur && *s.blur >= e.blur.size())
            why += " blur selection past the list";
        if (s.caption && *s.caption >= e.captions.size())
            why += " caption selection past the list";
        if (s.clip && *s.clip >= e.clips.count())
            why += " clip selection past the list";
        return why;
    }

    Document doc;
    std::vector<std::string> heard;
    MusicLook oldMusic;
};

using Heard = std::vector<std::string>;

TEST_F(EditDocument, ChangeTellsEachChangedPartOnceInOrderAndNothingElse)
{
    // Copied before the change, to compare with the old value the music observer is handed.
    const MusicLook before = doc.edit().music;
    doc.change([](EditState& e) {
        e.crop = CropRect{0.1, 0.1, 0.5, 0.5, CropRect::Shape::free};
        e.clips.split(4);
        e.music.on = !e.music.on;
    });
    // The lambda sets crop, clips and music in that order, yet they are heard as clips, music,
    // crop: the order is the document's own, not that of the assignments.
    EXPECT_EQ(heard, (Heard{"clips", "music", "crop"}));
    EXPECT_EQ(oldMusic, before);

    heard.clear();
    // A fresh copy with equal contents is assigned, which shows that parts are compared by value
    // and that assigning alone is not a change.
    doc.change([](EditState& e) { e.clips = ClipList(e.clips); });
    EXPECT_TRUE(heard.empty());
    // Changing records nothing by itself: steps are the caller's.
    EXPECT_TRUE(doc.undoStack().empty());
}

TEST_F(EditDocument, ACommandRecordsOneStepAndTellsItsPartAndSelection)
{
    const EditState loaded = doc.edit();
    ASSERT_EQ(doc.addZoom(2, 2), std::optional<size_t>(0));
    // The list is told before the selection, so a selection observer finds the new span already
    // announced.
    EXPECT_EQ(heard, (Heard{"zoom", "selection"}));
    ASSERT_EQ(doc.undoStack().size(), 1u);
    // A step holds the whole edit as it was before the command, which is what undo has to put
    // back.
    EXPECT_EQ(doc.undoStack().back(), loaded);
    EXPECT_EQ(doc.selection().zoom, std::optional<size_t>(0));
    EXPECT_TRUE(doc.edited());
}

TEST_F(EditDocument, ApplyTellsTheSpansAlwaysAndTheLooksOnlyWhenTheyDiffer)
{
    // Nothing differs in this first apply, yet the range and the four lists are all told. Look and
    // cam are heard only in the second round, once their values change.
    EditState s = doc.edit();
    doc.apply(s);
    EXPECT_EQ(heard, (Heard{"range", "zoom", "blur", "captions", "clips"}));
    heard.clear();
    s.look.pointerSize = 2;
    s.camLook.show = !s.camLook.show;
    doc.apply(s);
    EXPECT_EQ(heard, (Heard{"range", "zoom", "blur", "captions", "clips", "look", "cam"}));
    EXPECT_TRUE(doc.undoStack().empty());
}

TEST_F(EditDocument, UndoAndRedoWalkBackAndForthAndClearSelectionsPastTheirLists)
{
    // states[i] is the edit after i commands, so the same list serves as the expected result of
    // both walks.
    std::vector<EditState> states{doc.edit()};
    ASSERT_TRUE(doc.splitClip(4));
    states.push_back(doc.edit());
    ASSERT_TRUE(doc.addBlur(6));
    states.push_back(doc.edit());
    ASSERT_TRUE(doc.addZoom(1, 2));
    states.push_back(doc.edit());
    ASSERT_EQ(doc.selection().zoom, std::optional<size_t>(0));

    // Undoing from states[i] must give states[i - 1]. With three commands i runs 3, 2, 1 and stops
    // there, before the unsigned index could wrap below zero.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.undoMove(false));
        EXPECT_EQ(doc.edit(), states[i - 1]) << i;
        EXPECT_EQ(broken(), "") << i;
    }
    // The zoom it pointed at is gone, so is the selection.
    EXPECT_FALSE(doc.selection().zoom);
    // With every step taken back a further undo reports false, and the edit counts as untouched
    // again although redo steps remain.
    EXPECT_FALSE(doc.undoMove(false));
    EXPECT_FALSE(doc.edited());

    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(doc.undoMove(true));
        EXPECT_EQ(doc.edit(), states[i]) << i;
        EXPECT_EQ(broken(), "") << i;
    }
    EXPECT_FALSE(doc.undoMove(true));
    // Redo puts back on the undo stack what undo took off, so the three steps can be walked again.
    EXPECT_EQ(doc.undoStack().size(), 3u);

    // A selection still inside its list stays; a clip selection goes with the last split.
    doc.selectClip(1);
    // These two undos take away the zoom and the blur. The split is still there, so clip 1 of two
    // remains a valid selection until the third undo leaves a single clip.
    ASSERT_TRUE(doc.undoMove(false));
    ASSERT_TRUE(doc.undoMove(false));
    EXPECT_EQ(doc.selection().clip, std::optional<size_t>(1));
    ASSERT_TRUE(doc.undoMove(false));
    EXPECT_FALSE(doc.selection().clip);

    // A new step forgets what could be redone.
    doc.remember();
    EXPECT_TRUE(doc.redoStack().empty());
}

TEST_F(EditDocument, TheUndoStackKeepsTheNewestStepsUpToItsLimit)
{
    // The bound is inclusive, so one step more than the limit is recorded and exactly one has to
    // go.
    for (size_t i = 0; i <= Document::undoLimit; ++i) {
        doc.remember();
        // Adding i thousandths gives each round its own pointer size, so a kept step can be told
        // from its neighbours by value.
        doc.setLook([i] {
            VideoLook look;
            look.pointerSize = 2 + double(i) / 1000;
            return look;
        }());
    }
    ASSERT_EQ(doc.undoStack().size(), Document::undoLimit);
    // The first step (the loaded edit) went; the oldest kept is the edit after the first change.
    EXPECT_DOUBLE_EQ(doc.undoStack().front().look.pointerSize, 2);
    // The step is taken before the look is set, so the last one, recorded in round undoLimit,
    // holds the size set in round undoLimit - 1.
    EXPECT_DOUBLE_EQ(doc.undoStack().back().look.pointerSize,
                     2 + double(Document::undoLimit - 1) / 1000);
}

TEST_F(EditDocument, AGestureThatEndsWhereItBeganLeavesNoStep)
{
    const CropRect somewhere{0.2, 0.2, 0.5, 0.5, CropRect::Shape::free};
    // A gesture takes its step before the first change, may then set the value many times, and at
    // its end drops the step if the edit equals it.
    doc.remember();
    doc.setCrop(somewhere);
    doc.setCrop(CropRect::whole);
    doc.dropEmptyUndo();
    EXPECT_TRUE(doc.undoStack().empty());
    // Dropping the step is silent: the two crop changes are heard, and nothing more.
    EXPECT_EQ(heard, (Heard{"crop", "crop"}));

    doc.remember();
    doc.setCrop(somewhere);
    doc.dropEmptyUndo();
    EXPECT_EQ(doc.undoStack().size(), 1u);

    // Commands that may change nothing drop their step the same way.
    doc.resetCrop();
    doc.resetCrop();
    doc.setScale(2);
    doc.setCropShape(CropRect::Shape::free, {1920, 1080});
    // One step is the gesture's and one is the first resetCrop's, which takes the crop back to
    // whole. The three calls after it leave the edit as it was and add none.
    EXPECT_EQ(doc.undoStack().size(), 2u);
}

TEST_F(EditDocument, SettingOneSelectionClearsTheOtherThree)
{
    using Setter = void (Document::*)(std::optional<size_t>);
    using Field = std::optional<size_t> EditSelection::*;
    // Pairing each setter with the field it writes lets the loops below try all twelve ordered
    // pairs of different kinds.
    const std::pair<Setter, Field> kinds[] = {
        {&Document::selectZoom, &EditSelection::zoom},
        {&Document::selectClip, &EditSelection::clip},
        {&Document::selectBlur, &EditSelection::blur},
        {&Document::selectCaption, &EditSelection::caption},
    };
    for (const auto& [set, field] : kinds) {
        for (const auto& [other, otherField] : kinds) {
            if (field == otherField)
                continue;
            (doc.*other)(1);
            // Cleared after the other kind is selected, so the check below proves that setting one
            // field and clearing another is told once, not twice.
            heard.clear();
            (doc.*set)(2);
            // The loaded edit has no zooms, yet selectZoom(2) keeps the index. The setters do not
            // check it against the list, so callers must pass one that exists.
            EXPECT_EQ(doc.selection().*field, std::optional<size_t>(2));
            EXPECT_FALSE(doc.selection().*otherField);
            EXPECT_EQ(heard, Heard{"selection"});
            // Clearing one leaves the others alone.
            (doc.*other)(1);
            (doc.*set)(std::nullopt);
            EXPECT_EQ(doc.selection().*otherField, std::optional<size_t>(1));
        }
    }
}

TEST_F(EditDocument, ANewBlurSelectionStartsAtItsFirstBox)
{
    doc.selectBlur(0);
    EXPECT_EQ(doc.selection().box, std::optional<size_t>(0));
    // Selecting the same blur again keeps the chosen box 2, while moving to another blur starts
    // over at box 0.
    doc.selectBox(2);
    doc.selectBlur(0);
    EXPECT_EQ(doc.selection().box, std::optional<size_t>(2));
    doc.selectBlur(1);
    EXPECT_EQ(doc.selection().box, std::optional<size_t>(0));
    // Escaping out of a selection leaves the box first, then the span.
    EXPECT_TRUE(doc.deselect());
    EXPECT_EQ(doc.selection().blur, std::optional<size_t>(1));
    EXPECT_FALSE(doc.selection().box);
    EXPECT_TRUE(doc.deselect());
    EXPECT_FALSE(doc.selection().blur);
    EXPECT_FALSE(doc.deselect());
    doc.selectZoom(0);
    EXPECT_FALSE(doc.selection().box);
}

TEST_F(EditDocument, RefusedCommandsLeaveNoStepAndNoChange)
{
    const EditState loaded = doc.edit();
    // At the very start and end no clip is long enough; an empty selection deletes nothing.
    EXPECT_FALSE(doc.splitClip(0));
    EXPECT_FALSE(doc.splitClip(10));
    EXPECT_FALSE(doc.deleteSelected());
    EXPECT_FALSE(doc.deleteBlur());
    doc.joinClip();
    EXPECT_FALSE(doc.autoZoom({}, 2));
    // The log holds a single pointer move and neither a click nor typing, so there are events but
    // nothing to zoom in on.
    const RecEvents movesOnly("take.mp4", {320, 240}, {{"M", 1, 10, 10}});
    Document::Recording moving;
    // The recording only points at the events, so movesOnly has to outlive the call that reads
    // them.
    moving.events = &movesOnly;
    EXPECT_FALSE(doc.autoZoom(moving, 2));
    // Spans fill the track; one more finds no room.
    for (double t = 1.5; t < 10; t += 3)
        ASSERT_TRUE(doc.addZoom(t, 2)) << t;
    // Three spans went in, at 1.5, 4.5 and 7.5 seconds, so the refused one at 5 must leave the
    // count and the edit as they are here.
    const size_t steps = doc.undoStack().size();
    const EditState full = doc.edit();
    EXPECT_FALSE(doc.addZoom(5, 2));
    EXPECT_EQ(doc.edit(), full);
    EXPECT_EQ(doc.undoStack().size(), steps);
    // The oldest step is the loaded edit, and the stack holds one step per added zoom only if the
    // refusals before them recorded nothing.
    EXPECT_EQ(doc.undoStack().front(), loaded);
}

TEST_F(EditDocument, SplitCutJoinAndDeleteKeepTheEditSoundThroughUndoAndRedo)
{
    std::vector<EditState> states{doc.edit()};
    // Runs one command, checks the edit at once so that a failure names the command, and keeps the
    // result for the walks at the end. Each command must record exactly one step.
    const auto step = [&](const char* what, const std::function<void()>& command) {
        command();
        EXPECT_EQ(broken(), "") << what;
        states.push_back(doc.edit());
    };
    // Splitting selects the clip after the cut. Splits at 3 and 6 give clips 0–3, 3–6 and 6–10,
    // with the last one selected for the cut that follows.
    step("split", [&] { EXPECT_EQ(doc.splitClip(3), std::optional<size_t>(1)); });
    step("split again", [&] { EXPECT_EQ(doc.splitClip(6), std::optional<size_t>(2)); });
    step("cut", [&] {
        EXPECT_TRUE(doc.deleteSelected());
        // Cutting sets the clip's speed to 0 and leaves it in the list, so the count stays three
        // and the join below still finds it.
        EXPECT_EQ(doc.edit().clips.speeds(), (std::vector<double>{1, 1, 0}));
        // A clip already cut out cannot be cut again.
        EXPECT_FALSE(doc.deleteSelected());
    });
    step("join the last", [&] {
        doc.joinClip();
        EXPECT_EQ(doc.edit().clips.count(), 2u);
        EXPECT_EQ(doc.selection().clip, std::optional<size_t>(1));
    });
    step("join to one", [&] {
        doc.joinClip();
        EXPECT_EQ(doc.edit().clips.count(), 1u);
        EXPECT_FALSE(doc.selection().clip);
    });
    // A failed ASSERT inside a lambda leaves only that lambda, so the test goes on to the next
    // step.
    step("zoom", [&] { ASSERT_TRUE(doc.addZoom(5, 2)); });
    step("delete zoom", [&] {
        EXPECT_TRUE(doc.deleteSelected());
        EXPECT_TRUE(doc.edit().zoom.empty());
        EXPECT_FALSE(doc.selection().zoom);
    });
    step("blur", [&] { ASSERT_TRUE(doc.addBlur(2)); });
    step("second box", [&] {
        // The new box becomes the selected one, which is why the next delete takes a box and not
        // the span.
        doc.addStandardBox();
        EXPECT_EQ(doc.selection().box, std::optional<size_t>(1));
    });
    step("delete box", [&] {
        // With two boxes the box goes; with one the span goes.
        EXPECT_TRUE(doc.deleteSelected());
        EXPECT_EQ(doc.edit().blur[0].boxes.size(), 1u);
        EXPECT_FALSE(doc.selection().box);
        EXPECT_EQ(doc.selection().blur, std::optional<size_t>(0));
    });
    step("delete blur", [&] {
        EXPECT_TRUE(doc.deleteSelected());
        EXPECT_TRUE(doc.edit().blur.empty());
    });
    step("caption", [&] { ASSERT_TRUE(doc.addCaption(8)); });
    step("delete caption", [&] { EXPECT_TRUE(doc.deleteSelected()); });

    // The refused second delete inside the cut step must not show up here, or both walks would be
    // off by one.
    ASSERT_EQ(doc.undoStack().size(), states.size() - 1);
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.undoMove(false));
        EXPECT_EQ(doc.edit(), states[i - 1]) << i;
        EXPECT_EQ(broken(), "") << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(doc.undoMove(true));
        EXPECT_EQ(doc.edit(), states[i]) << i;
        EXPECT_EQ(broken(), "") << i;
    }
}

TEST_F(EditDocument, TrimHandlesLandOnFramesInsideTheRecording)
{
    // The last argument acts as frames per second: at 10, 1.01 seconds is 10.1 frames and lands on
    // frame 10, and 8.96 is 89.6 and lands on frame 90. The handle passed as nullopt stays put.
    EXPECT_DOUBLE_EQ(doc.moveHandle(1.01, std::nullopt, 10), 1.0);
    EXPECT_DOUBLE_EQ(doc.edit().range.start, 1.0);
    EXPECT_DOUBLE_EQ(doc.moveHandle(std::nullopt, 8.96, 10), 9.0);
    EXPECT_DOUBLE_EQ(doc.edit().range.end, 9.0);
    EXPECT_EQ(heard, (Heard{"range", "range"}));
}

TEST_F(EditDocument, SaveRefusalNamesWhyAnEditCannotBeSaved)
{
    Document::Recording recording;
    recording.video = {1920, 1080};
    ExportOptions gif;
    gif.gif = true;
    struct Case
    {
        const char* name;
        // Run only after start has reset the document, so the lambdas refer to doc and hold no
        // state.
        std::function<void()> edit;
        ExportOptions options;
        std::optional<Document::SaveRefusal> refusal;
    };
    using R = Document::SaveRefusal;
    const Case cases[] = {
        {"untouched", [] {}, {}, R::unchanged},
        {"untouched as a GIF", [] {}, gif, std::nullopt},
        {"trimmed", [&] { doc.moveHandle(2, std::nullopt, 30); }, {}, std::nullopt},
        {"all cut out",
         [&] {
             // At speed 0 the only clip plays for no time, so the edit has changed but nothing is
             // left to save.
             doc.selectClip(0);
             doc.setClipSpeed(0, 0);
         },
         {},
         R::tooShort},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh edit; otherwise the trim would still be there when the
        // next case runs.
        doc.start(10, {});
        c.edit();
        EXPECT_EQ(doc.saveRefusal(recording, c.options, false), c.refusal) << c.name;
    }
    doc.start(61, {});
    EXPECT_EQ(doc.saveRefusal(recording, gif, false), R::gifTooLong);
    // Nothing was edited here either, but with the last argument true that is no reason to refuse.
    EXPECT_EQ(doc.saveRefusal(recording, {}, true), std::nullopt);
    doc.start(0.5, {});
    // Half a second is too short even for a GIF, which has no need of an edit to be saved.
    EXPECT_EQ(doc.saveRefusal(recording, gif, false), R::tooShort);
}

} // namespace
