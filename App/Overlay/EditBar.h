#pragma once
// The small floating bar shown next to a selection on the overlay while draw mode is on: the pen
// palette's colours, a colour wheel that opens the shared colour panel, and Delete. The overlay
// manager makes one when it has panels and keeps it for the whole run; from then on the bar
// drives itself from the overlay's notifications: every "Zevrin.overlayChanged" places it again
// (or hides it), "Zevrin.selectionMoving" hides it while a selection is dragged or resized.
//
// It floats one level above the overlay panels, never takes the keyboard, and is left out of
// our own captures while "hideToolbarInRecordings" is on.
//
// Placement is worked out in global points with the origin at the bottom-left (ScreenSpace), as
// the rules below state it; the pure functions are public so the rules can be checked alone.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <QObject>

#include <memory>

class QWidget;

namespace zevrin {

class EditBarView;
class InkCanvasView;
class OverlayManager;

class EditBar : public QObject
{
    Q_OBJECT

public:
    static constexpr int level = 26;
    static constexpr int colorPanelLevel = 27;

    explicit EditBar(OverlayManager& overlay);
    ~EditBar() override;
    EditBar(const EditBar&) = delete;
    EditBar& operator=(const EditBar&) = delete;

    QWidget* panel() const { return panel_.get(); }
    EditBarView* view() const { return view_; }

    // Shows, places and fills the bar for the current selection, or hides it.
    void update();
    // Opens the shared colour panel beside the bar for the selection.
    void pickColor();
    // The colour panel's action: recolours the selection, if there is one.
    void colorPicked(const RGBA& color);

    // The bar's origin (bottom-left points) for a selection box in canvas coordinates on a
    // canvas window with frame `windowFrame`, kept on `visible`: below the selection, above it
    // when there is no room below, never closer than 4 points to the visible frame's sides.
    static Point placement(const Rect& box, const Rect& windowFrame, const Rect& visible,
                           double width);
    // The colour panel's origin (bottom-left points) beside the bar: to its right, to its left
    // when that passes the visible frame, vertically centred on it and kept on `visible`.
    static Point colorPanelOrigin(const Rect& bar, Size panel, const Rect& visible);

private:
    InkCanvasView* selectedCanvas() const;
    void hide();
    void deleteSelection();

    OverlayManager& overlay_;
    std::unique_ptr<QWidget> panel_;
    EditBarView* view_ = nullptr; // the panel's content, owned by it
};

} // namespace zevrin
