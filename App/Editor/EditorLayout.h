#pragma once
// Where every part of the editor window goes, as plain geometry: the header, the picture, the
// control row, the split bar and tool row, the film strip under its ruler, up to three span rows
// (zoom, blur, captions), the scroller, the inspector row and the shortcut row. The root view
// feeds in its size, the rows it shows, the user's extra timeline height and the sizes of the
// few views that size themselves, and places its views at the frames answered; nothing here
// touches a widget, so every number can be checked without a window.
//
// The user trades picture height for timeline height with the split bar. Positive extras grow
// the strip and the rows up to `maxExtra`, as long as the picture keeps 200 points; negative
// extras shrink them to their smallest at −`shrinkRows`, and past −(shrinkRows + 13) the
// timeline collapses: the shortcut row goes and the picture gains 26 points.

#include <QRectF>

#include <array>
#include <vector>

namespace zevrin::EditorLayout {

inline constexpr double headerHeight = 98;
inline constexpr double stripHeight = 72;
inline constexpr double rowHeight = 38;
inline constexpr double rowGap = 8;
inline constexpr double belowPicture = 476; // with three rows shown and no extra
inline constexpr double minPicture = 160;
inline constexpr double minFullScreenPicture = 120;

// Zoom, blur and caption rows, in that order.
using Rows = std::array<bool, 3>;

int shownRows(const Rows& rows);
double maxExtra(int rows);
double shrinkRows(int rows);
// The extra in effect for the stored `extra` at window height `height`.
double extraNow(double extra, int rows, double height);
// The clamp a split-bar drag or a stored value goes through.
double clampExtra(double extra, int rows);
bool collapsed(double extraNow, int rows);

struct Heights
{
    double row = rowHeight;
    double strip = stripHeight;
};
Heights heights(double extraNow, int rows);

struct Input
{
    double width = 1120;
    double height = 912;
    Rows rows{};
    double timelineExtra = 0;
    bool fullScreen = false;
    // The Save button's title measured in the system font 13 semibold.
    double saveTitleWidth = 0;
    // Each shortcut pair: the caps' size and the label's size.
    struct KeyPair
    {
        QSizeF caps;
        QSizeF label;
    };
    std::vector<KeyPair> keys;
};

struct Frames
{
    QRectF badge, title, name, save, cancel, progress;
    QRectF video, play, time, full, kept;
    // Not placed in the full-screen layout.
    QRectF zoomOut, zoomSlider, zoomIn, splitBar, tools, strip, ruler, videoLabel, scroller;
    std::array<QRectF, 3> rows{};
    std::array<QRectF, 3> rowLabels{};
    Rows rowShown{};
    double inspectorY = 0;
    bool collapsed = false;
    std::vector<QRectF> keyCaps;
    std::vector<QRectF> keyLabels;
    std::vector<bool> keyShown;
};

Frames layout(const Input& input);

// The inspector row at `y`. Button widths are their titles measured in the system font 13
// semibold; a hidden button is passed as not visible and takes no space.
struct InspectorInput
{
    double width = 1120;
    double y = 0;
    bool captionField = false;
    // The title's and the detail's texts measured in their fonts. A title wider than its 120
    // points moves the rest of the row right; a detail wider than the room left goes onto two
    // lines.
    double titleWidth = 0;
    double detailWidth = 0;
    // The chip row's width: the right edge of its last chip.
    double chipsWidth = 0;
    struct Button
    {
        double titleWidth = 0;
        bool visible = false;
    };
    // In the fixed order delete zoom, add box, delete box, delete blur, auto, add zoom, remove
    // all, captions menu, cut out, put back, remove split, hide camera, show camera.
    std::array<Button, 13> buttons{};
    // The delete-caption and caption-menu buttons (caption mode).
    Button deleteCaption, captionMenu;
};

struct InspectorFrames
{
    QRectF title, chips, detail;
    // The detail is laid out on two lines.
    bool detailWraps = false;
    std::array<QRectF, 13> buttons{}; // empty for hidden ones
    QRectF fieldBox, field, deleteCaption, captionMenu;
};

double buttonWidth(double titleWidth);
InspectorFrames layoutInspector(const InspectorInput& input);

} // namespace zevrin::EditorLayout
