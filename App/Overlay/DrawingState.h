#pragma once
// What all canvases share and read at every event: the tool, pen colour and size, draw mode,
// the board and its pattern, and the switches (disappearing ink, hidden ink), with the rules
// every change of them follows. The overlay manager owns the one instance, changes it through
// its commands, saves what lasts across runs and tells everyone; canvases, tools and the shell's
// hold-to-draw read it (and write the fields marked so) through the manager.
//
// Plain values, no Qt. Main thread only.

#include "Core/Geometry/RGBA.h"
#include "Core/Ink/Tool.h"

#include <optional>

namespace zevrin {

enum class Board { none = 0, white = 1, black = 2 };

struct DrawingState
{
    // The spotlight, lens and zoom a run starts with.
    static constexpr double initialSpotRadius = 170;
    static constexpr double initialLensRadius = 150;
    static constexpr double initialZoom = 2.5;
    static constexpr int patternCount = 4;

    Tool tool = Tool::pen;
    RGBA penColor;
    double penSize = 6;
    bool drawMode = false;
    Board board = Board::none;
    int boardPattern = 0; // plain, grid, lined, graph paper
    bool fadeInk = false;
    bool inkHidden = false;

    // Written by the canvases and the shell's hold-to-draw, as their names say.
    double lastInkActivity = 0; // seconds on the overlay clock
    double spotRadius = initialSpotRadius;
    double lensRadius = initialLensRadius;
    double zoom = initialZoom;
    // The tool an edit (select) started from, to come back to when draw mode ends.
    std::optional<Tool> toolBeforeEdit;
    bool temporary = false;
    bool editFromMouse = false;
    // The tool and draw mode before text grab, to come back to.
    Tool grabPrevTool = Tool::pen;
    bool grabPrevDraw = false;

    // The pen size a requested size gives: halves round away from zero, then clamped to the
    // tool's range; none for a size that is not a finite number (the current one stays).
    static std::optional<double> penSizeFor(double requested);
    // none, white, black, none ...
    static Board nextBoard(Board board);
    static int clampedPattern(int pattern);
    // The English name of a board pattern ("Plain", "Grid", "Lined", "Graph paper").
    static const char* patternName(int pattern);
};

} // namespace zevrin
