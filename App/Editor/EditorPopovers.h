#pragma once
// The panel popovers of the editor (style, camera, music, the save options, crop), the music and
// save-options panels they show, and what the panels' slider gestures change.
//
// A popover is a frameless window of its own over the editor. The transient ones are popups, so
// a click anywhere else closes them, and the launcher's own click closes them without opening
// them again: the launcher toggles. Showing or closing one (all but the save options) refreshes
// the tool row through the view's `updateTracks`.
//
// A slider gesture is one undo step: the first change of a drag remembers the edit, the last
// drops the step when the drag changed nothing. The edit changes only through the view's
// document, and a save starts through the view.
//
// Main thread only.

#include "Core/Edit/MusicLook.h"
#include "Core/Edit/VideoLook.h"
#include "Core/Recording/CameraLook.h"
#include "Editor/EditorTools.h"

#include <QPointer>
#include <QSizeF>

#include <functional>
#include <map>

class QWidget;

namespace zevrin {

struct EditorChrome;
class TrimView;

enum class EditorPopover { style, camera, music, exportOptions, crop };

class EditorPopovers
{
public:
    using Popover = EditorPopover;

    EditorPopovers(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui) {}
    EditorPopovers(const EditorPopovers&) = delete;
    EditorPopovers& operator=(const EditorPopovers&) = delete;

    // The popover's window while it is shown.
    QWidget* shown(Popover which) const;
    void close(Popover which);
    // Forgets the popover without closing it.
    void erase(Popover which) { popovers_.erase(which); }
    // Shows `panel` in a popover anchored to `tool` in the tool row (to the Save button for the
    // save options); a transient one closes on any click outside it.
    void show(Popover which, QWidget* panel, EditorTools::Tool tool, bool transient);
    // The launchers: each closes its shown popover, else opens a new panel. None opens while a
    // save runs; the camera's needs a webcam movie, and the save options beep while captions are
    // being made.
    void showStyle();
    void showCamera();
    void showMusic();
    void showExport();
    static QSizeF exportSize();

    void changeLook(const VideoLook& look, bool dragging);
    void changeCamLook(const CameraLook& look, bool dragging);
    void changeMusic(const MusicLook& look, bool dragging);

private:
    QWidget* makeMusicPanel();
    QWidget* makeExportPanel();
    void toggle(Popover which, const std::function<QWidget*()>& make, EditorTools::Tool tool);
    void gestureStep(bool& flag, bool dragging, const std::function<void()>& change);

    TrimView& view_;
    EditorChrome& ui_;
    std::map<Popover, QPointer<QWidget>> popovers_;
    bool lookDragging_ = false;
    bool camDragging_ = false;
    bool musicDragging_ = false;
};

} // namespace zevrin
