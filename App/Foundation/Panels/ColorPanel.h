#pragma once
// The one colour picker the toolbar and the edit bar share: a non-modal floating panel without
// alpha that reports every change while the user picks (continuous). Whoever opened it last
// receives the changes; opening it again re-targets it without moving it when it already shows.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>

namespace zevrin {

class ColorPanel
{
public:
    static ColorPanel& shared();

    // Where the panel of `size` goes beside a bar (bottom-left screen coordinates): 12 points
    // right of it, or left when it would cross the right edge of `visible`; centred on the bar
    // vertically and moved inside `visible`, its top kept inside when it is taller.
    static Point originBeside(const Rect& bar, Size size, const Rect& visible);

    ~ColorPanel();
    ColorPanel(const ColorPanel&) = delete;
    ColorPanel& operator=(const ColorPanel&) = delete;

    // The colour shown; setting it does not call the action.
    void setColor(const RGBA& color);
    RGBA color() const;
    // Called with every colour the user picks (alpha 1). Replaces the earlier receiver.
    void setAction(std::function<void(const RGBA&)> action);
    // The window level it floats at (the toolbar and the edit bar use 27).
    void setLevel(int level);
    // Left out of our own screen captures and recordings while set.
    void setHiddenFromCaptures(bool hidden);

    // Its outer size, for placing it beside the caller.
    QSize size() const;
    bool isShowing() const;
    // Top-left corner in global (Qt, top-left origin) coordinates.
    void moveTo(QPoint topLeft);
    // Shows it in front and gives it the keyboard so the user can type a value.
    void showInFront();
    void hide();

private:
    ColorPanel();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zevrin
