#pragma once
// The edit of one recording, without its views: the edit itself (`EditState`: kept range, clips,
// zoom, blur and caption spans, look, webcam look, music, crop), the four selections, the edit
// right after loading, and the undo and redo stacks. The edit commands that only change the model
// live here too; what a command shows (a beep, a menu, the playhead, focus) stays with the view,
// which learns from the answers here whether a command was refused.
//
// Every change goes through one place, `change`: it runs the change on the edit and then calls
// the observer of every part that differs, in one fixed order (range, zoom, blur, captions,
// clips, look, webcam, music, crop). The rule that whoever assigns a part calls its observer right
// after cannot be forgotten that way, and an observer never hears of a part that did not change.
// `apply` (undo, redo, a stored edit put back) is the one exception: it tells the range, span and
// clip observers even when their part is equal, because the views redraw from them after a jump.
// A selection setter tells the selection observer once, after it has cleared the other three.
//
// Undo steps are recorded by the caller of a change in one of three ways: `remember` before a
// plain step; `remember` before and `dropEmptyUndo` after a step that may change nothing; and a
// gesture, remembered when it begins and dropped when it ends where it began. The commands here
// record their own steps; a command that fails takes its step back and answers so.
//
// What the document needs to know about the recording (its events, picture size, frame rate,
// webcam) it is told per call in a `Recording`; the view that loaded the recording owns those
// facts.
//
// Main thread only, like the views that observe it; it holds no widget and needs no window.

#include "Core/Edit/ExportOptions.h"
#include "Core/Edit/RecEvents.h"
#include "Editor/EditState.h"

#include <QSize>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class EditDocument
{
public:
    static constexpr size_t undoLimit = 300;

    // The recording the edit is of, as far as judging and changing the edit needs it.
    struct Recording
    {
        const RecEvents* events = nullptr;
        // The pointer can be drawn again (its track and the clean copy are there).
        bool pointerTrack = false;
        bool camMovie = false;
        // The picture's size in whole pixels.
        QSize video;
        double fps = 30;
    };

    // One observer per part of the edit and one for the selections; an empty one is skipped. The
    // music and selection observers get the value from before the change.
    struct Observers
    {
        std::function<void()> range;
        std::function<void()> zoom;
        std::function<void()> blur;
        std::function<void()> captions;
        std::function<void()> clips;
        std::function<void()> look;
        std::function<void()> cam;
        std::function<void(const MusicLook& old)> music;
        std::function<void()> crop;
        std::function<void(const EditSelection& old)> selection;
    };
    Observers observers;

    const EditState& edit() const { return edit_; }
    const EditSelection& selection() const { return selection_; }
    const std::optional<EditState>& loadedState() const { return loaded_; }
    // The edit differs from the one right after loading: closing would lose something.
    bool edited() const { return loaded_ && !(edit_ == *loaded_); }
    const std::vector<EditState>& undoStack() const { return undo_; }
    const std::vector<EditState>& redoStack() const { return redo_; }

    // --- The change path ---------------------------------------------------------------------
    // Runs `fn` on the edit and tells the observers of the parts it changed. Records no step.
    void change(const std::function<void(EditState&)>& fn);
    // Puts a stored edit back, as undo does, and clears the selections that point past their
    // lists (and a clip selection once there is one clip).
    void apply(const EditState& s);
    // The edit of a freshly loaded recording of `length` seconds, with `zooms` and the looks
    // chosen so far; the stacks start empty and the result is what `edited` compares with.
    void start(double length, const std::vector<ZoomSegment>& zooms);

    // --- Undo ----------------------------------------------------------------------------------
    void remember();
    void dropEmptyUndo();
    // Undo (`redo` false) or redo; false with nothing to move.
    bool undoMove(bool redo);

    // --- Selections: setting one clears the other three --------------------------------------
    void selectZoom(std::optional<size_t> zoom);
    void selectClip(std::optional<size_t> clip);
    // A new blur selection selects its first box (none when it goes).
    void selectBlur(std::optional<size_t> blur);
    void selectCaption(std::optional<size_t> caption);
    // A box of the selected blur span.
    void selectBox(std::optional<size_t> box);
    // Clears one selection, a blur span's box before the span; false with nothing selected.
    bool deselect();

    // --- Commands; each records its step. Those that answer false or nothing were refused ----
    // Split, add: select what was made.
    std::optional<size_t> splitClip(double t);
    std::optional<size_t> addZoom(double t, double scale);
    std::optional<size_t> addBlur(double t);
    std::optional<size_t> addCaption(double t);
    // Cuts out the selected clip, or deletes the selected caption, blur box (when the span keeps
    // another), blur span or zoom.
    bool deleteSelected();
    bool deleteBlur();
    // The selected clip joins the next one (the last clip the one before it).
    void joinClip();
    // Replaces the zooms by one on every burst of clicks; refused without clicks.
    bool autoZoom(const Recording& recording, double scale);
    void clearZooms();
    // The selected zoom's scale, or every zoom's when none is selected.
    void setScale(double scale);
    void setClipSpeed(size_t clip, double speed);
    bool setCamHidden(size_t clip, bool hidden);
    void setBlurStyle(BlurSegment::Style style);
    // A new box on the selected blur span, a little below the last one, selected.
    void addStandardBox();
    void setCaptions(const std::vector<Caption>& captions);
    // The selected caption's words, exactly as given; its times stay. No step of its own: the
    // caption field records one for its whole edit.
    void setCaptionText(const std::string& text);
    void setCropShape(CropRect::Shape shape, QSize video);
    void resetCrop();
    // Picks a music file: music on, with that file.
    void chooseMusic(const std::string& file);

    // --- Gesture changes: no step of their own ---------------------------------------------------
    // Moves a trim handle to `start` or `end`, on a frame; answers where the moved handle is.
    double moveHandle(std::optional<double> start, std::optional<double> end, double fps);
    enum class Track { zoom, blur, captions };
    void moveSpan(Track track, size_t i, double t);
    void setSpanStart(Track track, size_t i, double t);
    void setSpanEnd(Track track, size_t i, double t);
    void setBox(size_t i, const BlurBox& box);
    // A box drawn on the selected blur span, selected; nothing without one.
    std::optional<size_t> addBox(const BlurBox& box);
    void setLook(const VideoLook& look);
    void setCamLook(const CameraLook& look);
    void setMusic(const MusicLook& music);
    void setCrop(const CropRect& crop);

    // --- Questions about the edit ----------------------------------------------------------------
    // The length of the saved video: the kept range played at the clips' speeds.
    double outputLength() const;
    bool lookActive(const Recording& recording) const;
    bool camEdited(const Recording& recording) const;
    // True when the log holds a click or a key press (anything but pointer moves).
    static bool hasClicks(const RecEvents* events);
    // The output picture's size in whole pixels: the video's, cut down by a crop.
    QSize baseSize(QSize video) const;
    // Why the edit cannot be saved as it stands, nothing when it can: too short to save at all,
    // nothing changed (the save options can still make a change: a GIF, a smaller size), or a
    // GIF longer than a GIF may be.
    enum class SaveRefusal { tooShort, unchanged, gifTooLong };
    std::optional<SaveRefusal> saveRefusal(const Recording& recording, const ExportOptions& options,
                                           bool musicActive) const;

private:
    void notify(const EditState& before);
    void select(std::optional<size_t> EditSelection::*which, std::optional<size_t> i);
    // A step that may fail: keeps the step and selects what `add` made, or takes it back.
    std::optional<size_t> addStep(const std::function<std::optional<size_t>(EditState&)>& add,
                                  std::optional<size_t> EditSelection::*which);
    // The selected blur span changed by `fn`; false without one.
    bool changeSelectedBlur(const std::function<void(BlurSegment&)>& fn);

    EditState edit_;
    EditSelection selection_;
    std::optional<EditState> loaded_;
    std::vector<EditState> undo_;
    std::vector<EditState> redo_;
};

} // namespace zevrin
