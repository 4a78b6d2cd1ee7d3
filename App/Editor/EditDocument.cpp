/*
 * Runs edit commands as small functions on one EditState and finds out which views to tell by
 * comparing the state before and after. A typical command checks its index, remembers the old
 * state, changes the edit and moves the selection last, so a refusal leaves no step and the
 * selection observer sees the finished edit. Undo and redo carry whole states between two stacks
 * and put them back through apply, which then drops selections the restored lists no longer reach.
 * The gesture setters near the end record nothing, so their caller must remember before the first
 * of them and drop an empty step after the last.
 */
#include "Editor/EditDocument.h"

#include "Core/Edit/TimeMap.h"
#include "Core/Edit/ZoomPlan.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Calls an observer that takes no argument. The music and selection observers take the old value,
// so they are tested and called by hand.
template <typename Fn> void call(const std::function<Fn>& observer)
{
    if (observer)
        observer();
}

} // namespace

// --- The change path -----------------------------------------------------------------------------

void EditDocument::change(const std::function<void(EditState&)>& fn)
{
    // A full copy, because fn may touch any part and the comparison needs the old value of each.
    // Observers run only after fn has returned, so they read the complete new edit.
    const EditState before = edit_;
    fn(edit_);
    notify(before);
}

// Compares against the live edit_, not a second copy: if an observer changes the edit again, that
// inner change is announced first and the later comparisons here see its result.
void EditDocument::notify(const EditState& before)
{
    if (!(edit_.range == before.range))
        call(observers.range);
    if (!(edit_.zoom == before.zoom))
        call(observers.zoom);
    if (!(edit_.blur == before.blur))
        call(observers.blur);
    if (!(edit_.captions == before.captions))
        call(observers.captions);
    if (!(edit_.clips == before.clips))
        call(observers.clips);
    if (!(edit_.look == before.look))
        call(observers.look);
    if (!(edit_.camLook == before.camLook))
        call(observers.cam);
    if (!(edit_.music == before.music) && observers.music)
        observers.music(before.music);
    if (!(edit_.crop == before.crop))
        call(observers.crop);
}

// Each of the first five parts is announced as soon as it is assigned, so the range observer still
// sees the old zooms, blurs, captions and clips. The state passed in must not be edit_ itself or
// an entry of a stack that an observer could alter; undoMove and start both pass a local copy.
void EditDocument::apply(const EditState& s)
{
    edit_.range = s.range;
    call(observers.range);
    edit_.zoom = s.zoom;
    call(observers.zoom);
    edit_.blur = s.blur;
    call(observers.blur);
    edit_.captions = s.captions;
    call(observers.captions);
    edit_.clips = s.clips;
    call(observers.clips);
    // The looks and the crop save a preference or rebuild the picture: only when they differ.
    change([&s](EditState& e) {
        e.look = s.look;
        e.camLook = s.camLook;
        e.music = s.music;
        e.crop = s.crop;
    });
    // Selections are checked last, when every list has its restored length. With clip 2 selected
    // and two clips restored, 2 >= 2 clears it; with one clip left even index 0 goes.
    const size_t clipCount = edit_.clips.count();
    if (selection_.clip && (*selection_.clip >= clipCount || clipCount < 2))
        selectClip(std::nullopt);
    if (selection_.caption && *selection_.caption >= edit_.captions.size())
        selectCaption(std::nullopt);
    if (selection_.zoom && *selection_.zoom >= edit_.zoom.size())
        selectZoom(std::nullopt);
    // Clearing the span clears its box too, through select, so the box needs its own check only
    // when the span survives with fewer boxes.
    if (selection_.blur && *selection_.blur >= edit_.blur.size())
        selectBlur(std::nullopt);
    else if (selection_.blur && selection_.box &&
             *selection_.box >= edit_.blur[*selection_.blur].boxes.size())
        selectBox(std::nullopt);
}

void EditDocument::start(double length, const std::vector<ZoomSegment>& zooms)
{
    // Starts from the current edit so that the looks, music and crop carry over; only the parts
    // measured in the recording's time are built anew.
    EditState s = edit_;
    s.range = TrimRange(length);
    s.zoom = PieceTrack<ZoomSegment>(length, zooms);
    s.blur = PieceTrack<BlurSegment>(length);
    s.captions = PieceTrack<Caption>(length);
    s.clips = ClipList(length);
    apply(s);
    undo_.clear();
    redo_.clear();
    // Taken from edit_ after apply, not from s, so anything an observer adjusted meanwhile counts
    // as loaded and not as an edit by the user.
    loaded_ = edit_;
}

// --- Undo ----------------------------------------------------------------------------------------

void EditDocument::remember()
{
    // The oldest step goes before the new one is added, so the stack holds at most 300 states.
    if (undo_.size() >= undoLimit)
        undo_.erase(undo_.begin());
    undo_.push_back(edit_);
    redo_.clear();
}

// Compares whole states, so a drag that went out and came back to the same values leaves no step.
// Only the newest step is looked at.
void EditDocument::dropEmptyUndo()
{
    if (!undo_.empty() && undo_.back() == edit_)
        undo_.pop_back();
}

// Moves one state across and the current edit the other way, so the two stacks together keep their
// size and no limit check is needed here. It must not use remember, which would clear the redo
// stack being walked.
bool EditDocument::undoMove(bool redo)
{
    std::vector<EditState>& from = redo ? redo_ : undo_;
    std::vector<EditState>& to = redo ? undo_ : redo_;
    if (from.empty())
        return false;
    // Taken off the stack before apply runs, because observers called from there may reach the
    // stacks.
    EditState s = std::move(from.back());
    from.pop_back();
    to.push_back(edit_);
    apply(s);
    return true;
}

// --- Selections ----------------------------------------------------------------------------------

void EditDocument::select(std::optional<size_t> EditSelection::*which, std::optional<size_t> i)
{
    // Kept for the observer, which can then tell what was deselected. Setting an index clears the
    // other kinds first; passing nothing clears only the kind named by which.
    const EditSelection old = selection_;
    if (i)
        for (std::optional<size_t> EditSelection::*kind :
             {&EditSelection::zoom, &EditSelection::clip, &EditSelection::blur,
              &EditSelection::caption})
            selection_.*kind = std::nullopt;
    selection_.*which = i;
    // The box belongs to the blur span, so it is reset only when the span changes. Going from blur
    // 1 to blur 2 selects box 0, choosing a zoom clears the box, and selecting blur 1 again keeps
    // the current box.
    if (selection_.blur != old.blur)
        selection_.box = selection_.blur ? std::optional<size_t>(0) : std::nullopt;
    if (observers.selection)
        observers.selection(old);
}

void EditDocument::selectZoom(std::optional<size_t> zoom)
{
    select(&EditSelection::zoom, zoom);
}

void EditDocument::selectClip(std::optional<size_t> clip)
{
    select(&EditSelection::clip, clip);
}

void EditDocument::selectBlur(std::optional<size_t> blur)
{
    select(&EditSelection::blur, blur);
}

void EditDocument::selectCaption(std::optional<size_t> caption)
{
    select(&EditSelection::caption, caption);
}

void EditDocument::selectBox(std::optional<size_t> box)
{
    // Bypasses select, since a box is chosen within the selected blur span and must not clear it.
    const EditSelection old = selection_;
    selection_.box = box;
    if (observers.selection)
        observers.selection(old);
}

bool EditDocument::deselect()
{
    // Going by this order, a blur span with a selected box takes two calls to clear: the first
    // drops the box, the second the span.
    if (selection_.clip)
        selectClip(std::nullopt);
    else if (selection_.caption)
        selectCaption(std::nullopt);
    else if (selection_.blur && selection_.box)
        selectBox(std::nullopt);
    else if (selection_.blur)
        selectBlur(std::nullopt);
    else if (selection_.zoom)
        selectZoom(std::nullopt);
    else
        return false;
    return true;
}

// --- Commands ------------------------------------------------------------------------------------

std::optional<size_t>
EditDocument::addStep(const std::function<std::optional<size_t>(EditState&)>& add,
                      std::optional<size_t> EditSelection::*which)
{
    remember();
    std::optional<size_t> added;
    change([&](EditState& e) { added = add(e); });
    // Selected only after the change, so the new item is already in the edit when the selection
    // observer looks it up. On failure the step pushed above is taken off directly, without
    // comparing states.
    if (added)
        select(which, added);
    else
        undo_.pop_back();
    return added;
}

std::optional<size_t> EditDocument::splitClip(double t)
{
    return addStep(
        [t](EditState& e) {
            // The index is looked up again after the split, because splitting changes the
            // numbering of the clips.
            return e.clips.split(t) ? std::optional<size_t>(e.clips.clip(t)) : std::nullopt;
        },
        &EditSelection::clip);
}

std::optional<size_t> EditDocument::addZoom(double t, double scale)
{
    return addStep([t, scale](EditState& e) { return e.zoom.add(t, scale); }, &EditSelection::zoom);
}

std::optional<size_t> EditDocument::addBlur(double t)
{
    return addStep(
        [t](EditState& e) {
            // The track supplies the start and end; only the contents are made here. The span gets
            // one box from the outset, so the box 0 that select then picks exists.
            return e.blur.add(t, [](double start, double end) {
                return BlurSegment{start, end, {BlurBox::standard}, BlurSegment::Style::blur};
            });
        },
        &EditSelection::blur);
}

std::optional<size_t> EditDocument::addCaption(double t)
{
    return addStep(
        [t](EditState& e) {
            return e.captions.add(t, [](double start, double end) {
                return Caption{start, end, {}};
            });
        },
        &EditSelection::caption);
}

bool EditDocument::deleteSelected()
{
    if (selection_.clip) {
        const size_t i = *selection_.clip;
        // Speed 0 marks a clip as cut out. The clip keeps its place in the list, so other indexes
        // stay valid, and cutting it a second time is refused before a step is recorded.
        if (i >= edit_.clips.count() || edit_.clips.speeds()[i] == 0)
            return false;
        remember();
        change([i](EditState& e) { e.clips.setSpeed(i, 0); });
    } else if (selection_.caption) {
        remember();
        change([i = *selection_.caption](EditState& e) { e.captions.remove(i); });
        // After the removal the old index would name the next caption or none. The captions
        // observer has already run by now, while the selection still held that index.
        selectCaption(std::nullopt);
    } else if (selection_.blur) {
        const size_t i = *selection_.blur;
        // The last box takes the whole span with it, as does having no box selected. With three
        // boxes and box 1 selected, two remain and the span stays selected without a box.
        // deleteBlur records its own step, so it is called before remember.
        if (!selection_.box || i >= edit_.blur.size() || edit_.blur[i].boxes.size() < 2)
            return deleteBlur();
        remember();
        changeSelectedBlur([box = *selection_.box](BlurSegment& s) {
            if (box < s.boxes.size())
                s.boxes.erase(s.boxes.begin() + std::ptrdiff_t(box));
        });
        selectBox(std::nullopt);
    } else if (selection_.zoom) {
        remember();
        change([i = *selection_.zoom](EditState& e) { e.zoom.remove(i); });
        selectZoom(std::nullopt);
    } else {
        return false;
    }
    return true;
}

bool EditDocument::deleteBlur()
{
    if (!selection_.blur)
        return false;
    remember();
    change([i = *selection_.blur](EditState& e) { e.blur.remove(i); });
    selectBlur(std::nullopt);
    return true;
}

void EditDocument::joinClip()
{
    const size_t count = edit_.clips.count();
    if (!selection_.clip || count < 2)
        return;
    remember();
    // With three clips and clip 2 selected, j becomes 1 and clips 1 and 2 are joined; with clip 0
    // selected, j stays 0. The min brings an index past the end back to the last clip.
    size_t j = std::min(*selection_.clip, count - 1);
    // The last clip joins the one before it; every other clip the one after it.
    if (j >= count - 1)
        j -= 1;
    change([j](EditState& e) { e.clips.join(j); });
    // Counted again after the join: a lone clip is not kept selected, matching the rule in apply.
    selectClip(edit_.clips.count() < 2 ? std::nullopt : std::optional<size_t>(j));
}

bool EditDocument::autoZoom(const Recording& recording, double scale)
{
    // Also false for a null log, so the pointer can be dereferenced below.
    if (!hasClicks(recording.events))
        return false;
    remember();
    change([&recording, scale](EditState& e) {
        // The whole recording's duration, not the trimmed part, so zooms also exist outside the
        // kept range if the handles are moved later.
        const double duration = e.range.duration;
        e.zoom = PieceTrack<ZoomSegment>(duration,
                                         ZoomPlan::autoSegments(recording.events, duration, scale));
    });
    selectZoom(std::nullopt);
    dropEmptyUndo();
    return true;
}

void EditDocument::clearZooms()
{
    remember();
    change([](EditState& e) { e.zoom.removeAll(); });
    selectZoom(std::nullopt);
}

void EditDocument::setScale(double scale)
{
    remember();
    // The selection is captured before the change starts, so the choice between one zoom and all
    // zooms is fixed for this step.
    change([scale, zoom = selection_.zoom](EditState& e) {
        if (zoom)
            e.zoom.setScale(*zoom, scale);
        else
            e.zoom.setScaleAll(scale);
    });
    dropEmptyUndo();
}

// A speed of 0 has the same effect as deleteSelected on that clip. Choosing the speed it already
// has leaves no step.
void EditDocument::setClipSpeed(size_t clip, double speed)
{
    if (clip >= edit_.clips.count())
        return;
    remember();
    change([clip, speed](EditState& e) { e.clips.setSpeed(clip, speed); });
    dropEmptyUndo();
}

bool EditDocument::setCamHidden(size_t clip, bool hidden)
{
    if (clip >= edit_.clips.count())
        return false;
    remember();
    change([clip, hidden](EditState& e) { e.clips.setCamHidden(clip, hidden); });
    return true;
}

bool EditDocument::changeSelectedBlur(const std::function<void(BlurSegment&)>& fn)
{
    if (!selection_.blur || *selection_.blur >= edit_.blur.size())
        return false;
    change([&fn, i = *selection_.blur](EditState& e) { e.blur.update(i, fn); });
    return true;
}

void EditDocument::setBlurStyle(BlurSegment::Style style)
{
    // The same test as in changeSelectedBlur, made here as well because remember comes first and a
    // refusal must not leave a step.
    if (!selection_.blur || *selection_.blur >= edit_.blur.size())
        return;
    remember();
    changeSelectedBlur([style](BlurSegment& s) { s.style = style; });
    dropEmptyUndo();
}

void EditDocument::addStandardBox()
{
    if (!selection_.blur || *selection_.blur >= edit_.blur.size())
        return;
    remember();
    size_t added = 0;
    changeSelectedBlur([&added](BlurSegment& s) {
        // Each new box is shifted by 0.04 so it does not cover the one before: with one box
        // present it starts at 0.39, 0.46. After five boxes the shift returns to 0, and the
        // largest, 0.16, still ends at 0.81 and 0.74.
        const double step = 0.04 * double(s.boxes.size() % 5);
        s.boxes.push_back(BlurBox{0.35 + step, 0.42 + step, 0.3, 0.16});
        added = s.boxes.size() - 1;
    });
    selectBox(added);
}

void EditDocument::setCaptions(const std::vector<Caption>& captions)
{
    remember();
    change([&captions](EditState& e) {
        e.captions = PieceTrack<Caption>(e.range.duration, captions);
    });
    // The old index would point into a list that has been replaced.
    selectCaption(std::nullopt);
}

void EditDocument::setCaptionText(const std::string& text)
{
    if (!selection_.caption || *selection_.caption >= edit_.captions.size())
        return;
    change([i = *selection_.caption, &text](EditState& e) {
        e.captions.update(i, [&text](Caption& c) { c.text = text; });
    });
}

void EditDocument::setCropShape(CropRect::Shape shape, QSize video)
{
    remember();
    change([shape, video](EditState& e) {
        if (shape == CropRect::Shape::free) {
            e.crop.shape = shape;
        } else if (const std::optional<double> r = ratio(shape)) {
            // Reshapes the current crop rather than starting from the whole picture. The result
            // replaces the entire CropRect, so the shape is written after it; choosing free keeps
            // the rectangle and changes only the shape.
            e.crop = e.crop.shaped(*r, video.width(), video.height());
            e.crop.shape = shape;
        }
    });
    dropEmptyUndo();
}

void EditDocument::resetCrop()
{
    remember();
    change([](EditState& e) { e.crop = CropRect::whole; });
    dropEmptyUndo();
}

void EditDocument::chooseMusic(const std::string& file)
{
    remember();
    change([&file](EditState& e) {
        e.music.on = true;
        e.music.source = MusicLook::Source::file(file);
    });
    dropEmptyUndo();
}

// --- Gesture changes -----------------------------------------------------------------------------

double EditDocument::moveHandle(std::optional<double> start, std::optional<double> end, double fps)
{
    // At 30 fps, 1.26 s is frame 37.8, which rounds to 38 and gives 1.2667 s. Without a usable
    // frame rate the time is kept as it is.
    const auto toFrame = [fps](double t) { return fps > 0 ? std::round(t * fps) / fps : t; };
    change([&](EditState& e) {
        if (start)
            e.range.setStart(toFrame(*start));
        else if (end)
            e.range.setEnd(toFrame(*end));
    });
    // Read back from the range, since setStart and setEnd decide where the handle really lands.
    // The inner max keeps the upper bound of the clamp from falling below the lower one, which
    // std::clamp requires.
    const double p = start ? edit_.range.start : edit_.range.end;
    return std::clamp(p, 0.0, std::max(edit_.range.duration, 0.0));
}

namespace {

// The three tracks are different types, so fn has to be a generic lambda that uses only methods
// they share.
template <typename Fn> void onTrack(EditState& e, EditDocument::Track track, Fn fn)
{
    switch (track) {
    case EditDocument::Track::zoom:
        fn(e.zoom);
        break;
    case EditDocument::Track::blur:
        fn(e.blur);
        break;
    case EditDocument::Track::captions:
        fn(e.captions);
        break;
    }
}

} // namespace

void EditDocument::moveSpan(Track track, size_t i, double t)
{
    change([=](EditState& e) { onTrack(e, track, [=](auto& spans) { spans.move(i, t); }); });
}

void EditDocument::setSpanStart(Track track, size_t i, double t)
{
    change([=](EditState& e) { onTrack(e, track, [=](auto& spans) { spans.setStart(i, t); }); });
}

void EditDocument::setSpanEnd(Track track, size_t i, double t)
{
    change([=](EditState& e) { onTrack(e, track, [=](auto& spans) { spans.setEnd(i, t); }); });
}

void EditDocument::setBox(size_t i, const BlurBox& box)
{
    // An index past the boxes changes nothing, and then no observer is called either.
    changeSelectedBlur([i, &box](BlurSegment& s) {
        if (i < s.boxes.size())
            s.boxes[i] = box;
    });
}

std::optional<size_t> EditDocument::addBox(const BlurBox& box)
{
    size_t added = 0;
    // The box is copied in and its index noted inside the change; without a selected span the
    // lambda does not run and nothing is selected.
    if (!changeSelectedBlur([&](BlurSegment& s) {
            s.boxes.push_back(box);
            added = s.boxes.size() - 1;
        }))
        return std::nullopt;
    selectBox(added);
    return added;
}

void EditDocument::setLook(const VideoLook& look)
{
    change([&look](EditState& e) { e.look = look; });
}

void EditDocument::setCamLook(const CameraLook& look)
{
    change([&look](EditState& e) { e.camLook = look; });
}

void EditDocument::setMusic(const MusicLook& music)
{
    change([&music](EditState& e) { e.music = music; });
}

void EditDocument::setCrop(const CropRect& crop)
{
    change([&crop](EditState& e) { e.crop = crop; });
}

// --- Questions -----------------------------------------------------------------------------------

double EditDocument::outputLength() const
{
    // Speeds count here: 10 s kept at double speed gives 5 s.
    return TimeMap(edit_.range.start, edit_.range.end, edit_.clips.segments()).duration();
}

bool EditDocument::lookActive(const Recording& recording) const
{
    const VideoLook& look = edit_.look;
    if (look.framed())
        return true;
    // Rings and halo are drawn from the event log, so switching them on counts for nothing when
    // the log is missing or empty.
    if (recording.events && !recording.events->events.empty() &&
        (look.clickRings || look.pointerHalo))
        return true;
    // The margin above 1 keeps a rounding error in the slider value from passing for an enlarged
    // pointer.
    return recording.pointerTrack && (look.pointerSize > 1.001 || look.smoothPointer);
}

bool EditDocument::camEdited(const Recording& recording) const
{
    if (!recording.camMovie)
        return false;
    const CameraLook& cam = edit_.camLook;
    if (!cam.show || cam.custom)
        return true;
    const std::vector<bool>& hidden = edit_.clips.camHidden();
    return std::find(hidden.begin(), hidden.end(), true) != hidden.end();
}

bool EditDocument::hasClicks(const RecEvents* events)
{
    if (!events)
        return false;
    // Whatever is not a pointer move counts, so a log with key presses alone is enough for
    // autoZoom.
    return std::any_of(events->events.begin(), events->events.end(),
                       [](const RecEvents::Event& e) { return e.k != "M"; });
}

QSize EditDocument::baseSize(QSize video) const
{
    if (edit_.crop.isWhole())
        return video;
    const CropRect::Pixels pixels = edit_.crop.pixels(video.width(), video.height());
    return {pixels.w, pixels.h};
}

std::optional<EditDocument::SaveRefusal> EditDocument::saveRefusal(const Recording& recording,
                                                                   const ExportOptions& options,
                                                                   bool musicActive) const
{
    const TrimRange& range = edit_.range;
    if (range.duration < 1)
        return SaveRefusal::tooShort;
    // Checked apart from the recording's own duration, because speed shortens it: 0.8 s kept at
    // double speed plays for 0.4 s and is refused.
    const double length = outputLength();
    if (length < 0.5)
        return SaveRefusal::tooShort;
    if (range.start > 0.0005 || range.end < range.duration - 0.0005 || !edit_.zoom.empty() ||
        !edit_.blur.empty() || !edit_.captions.empty() || edit_.clips.isEdited() ||
        lookActive(recording) || camEdited(recording) || musicActive || !edit_.crop.isWhole())
        return std::nullopt;
    // The crop is whole at this point, so this is the recording's own size and the options are
    // judged against that.
    const QSize base = baseSize(recording.video);
    if (!options.changes(base.width(), base.height()))
        return SaveRefusal::unchanged;
    if (options.gif && length > ExportOptions::gifMaxSeconds + 0.05)
        return SaveRefusal::gifTooLong;
    return std::nullopt;
}

} // namespace zevrin
