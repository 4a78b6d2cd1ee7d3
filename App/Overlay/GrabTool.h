#pragma once
// The right button in draw mode. With Control and Alt held it draws like the left button;
// otherwise a right press on ink grabs the stroke or text under the pointer: the tool becomes
// select with that item selected, and the drag that follows moves it, so a drawing can be
// moved without changing tools. The right-click tap calls grab() when draw mode is off.
//
// A grab picks strokes before texts, topmost first. The move is the select tool's own move of
// the selection, so it repaints the selection's frame and handles with the items and makes one
// undo step at the release when anything moved. A release without moving leaves the item
// selected and records nothing. Main thread only.

#include "Overlay/CanvasTool.h"

namespace zevrin {

class GrabTool final : public CanvasTool
{
public:
    // How far from a stroke's centre line (beyond half its width) a right click still takes it.
    static constexpr double grabTolerance = 10;

    using CanvasTool::CanvasTool;

    std::unique_ptr<CanvasDrag> press(const CanvasPointerEvent& event) override;
    // A tool change away from select while a grabbed item moves ends the move, keeping it.
    void toolChanged() override;

    void rightMouseDown(const CanvasPointerEvent& event);
    void rightMouseDragged(const CanvasPointerEvent& event);
    void rightMouseUp(const CanvasPointerEvent& event);
    // The right button's gesture ends without a release (a second press came first): it is
    // finished as the release would have.
    void finishRight();

    // Selects the topmost stroke, else text, at a canvas point and starts moving it; false
    // (and nothing changes) when there is no ink there.
    bool grab(Point at);
    bool isMoving() const { return moving_; }

private:
    void endMove();

    bool moving_ = false;
    bool rightDraws_ = false;
    bool askAccessibilityAfterGrab_ = false;
};

} // namespace zevrin
