/*
 * Turns the window's size, the shown rows and the stored extra into frames, keeping no state
 * between calls. `layout` settles the extra through `extraNow`, turns it into strip and row
 * heights, gives the picture the height that is left, and stacks the rest downwards from the
 * picture's bottom edge. The inspector row has its own pass, `layoutInspector`, which takes its
 * top edge from the caller.
 */
#include "Editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace zevrin::EditorLayout {

int shownRows(const Rows& rows)
{
    return int(std::count(rows.begin(), rows.end(), true));
}

// The strip can grow by 68 and each row by 22, so three rows allow 134.
double maxExtra(int rows)
{
    return 68 + 22.0 * rows;
}

double shrinkRows(int rows)
{
    return 28 + 12.0 * rows;
}

double clampExtra(double extra, int rows)
{
    return std::max(-(shrinkRows(rows) + 26), std::min(maxExtra(rows), extra));
}

// A stored extra may not fit the window, or may lie between two resting points, so it is settled
// anew for each height. With three rows, −70 answers −64 (smallest heights) and −80 snaps to −90
// (collapsed); no value between those two is answered.
double extraNow(double extra, int rows, double height)
{
    const double shrink = shrinkRows(rows);
    if (extra < 0) {
        const double clamped = std::max(extra, -(shrink + 26));
        if (clamped < -13 - shrink)
            return -(shrink + 26);
        return std::max(clamped, -shrink);
    }
    // What the picture can give up before it is down to 200 points. Each row not shown frees 46,
    // its height and gap. Three rows leave 138 in a 912-point window, but only 26 in one of 800.
    const double room =
        std::max(0.0, (3 - rows) * 46.0 - belowPicture + (height - headerHeight) - 200);
    return std::max(0.0, std::min({room, maxExtra(rows), extra}));
}

bool collapsed(double extraNow, int rows)
{
    return extraNow < -0.5 - shrinkRows(rows);
}

// Shares the extra out in proportion: 67 with three rows is half of 134, which gives rows of 49
// and a strip of 106. A collapsed timeline keeps the smallest heights, 26 and 44, because the
// fraction stops at 1.
Heights heights(double extraNow, int rows)
{
    if (extraNow > 0) {
        const double most = maxExtra(rows);
        const double f = most > 0 ? extraNow / most : 0;
        return {std::round(rowHeight + 22 * f), std::round(stripHeight + 68 * f)};
    }
    if (extraNow < 0) {
        const double shrink = shrinkRows(rows);
        const double f = shrink > 0 ? std::min(1.0, -extraNow / shrink) : 0;
        return {std::round(rowHeight - 12 * f), std::round(stripHeight - 28 * f)};
    }
    return {};
}

namespace {

void placeHeader(const Input& input, Frames& f)
{
    const double w = input.width;
    f.badge = QRectF(28, 44.18, 38, 29.64);
    f.title = QRectF(80, 40, 420, 22);
    f.name = QRectF(80, 62, 420, 17);
    const double save = std::max(150.0, std::ceil(input.saveTitleWidth) + 40);
    f.save = QRectF(w - 28 - save, 40, save, 38);
    f.cancel = QRectF(f.save.left() - 10 - 96, 40, 96, 38);
    f.progress = QRectF(f.cancel.left() - 20 - 240, 42, 240, 34);
}

void placeKeys(const Input& input, Frames& f)
{
    const double top = f.inspectorY + 48;
    double x = 28;
    // Once a label passes the right margin, its pair and all later ones are hidden. They still get
    // entries, so the three lists stay in step with `keys`.
    bool overflowed = false;
    for (const Input::KeyPair& pair : input.keys) {
        const QRectF caps(QPointF(x, top + 2), pair.caps);
        x += pair.caps.width() + 6;
        const QRectF label(QPointF(x, top + 5), pair.label);
        x = label.right() + 16;
        if (label.right() > input.width - 28)
            overflowed = true;
        f.keyCaps.push_back(caps);
        f.keyLabels.push_back(label);
        f.keyShown.push_back(!f.collapsed && !overflowed);
    }
}

} // namespace

Frames layout(const Input& input)
{
    Frames f;
    const double w = input.width;
    const double h = input.height;
    placeHeader(input, f);
    if (input.fullScreen) {
        f.video = QRectF(24, 24, w - 48, std::max(minFullScreenPicture, h - 48 - 40 - 14));
        const double b = f.video.bottom();
        f.play = QRectF(24, b + 14, 40, 40);
        f.time = QRectF(78, b + 25, 240, 18);
        f.full = QRectF(w - 60, b + 16, 36, 36);
        f.kept = QRectF(f.full.left() - 16 - 440, b + 25, 440, 18);
        return f;
    }
    const double cw = w - 56;
    const int n = shownRows(input.rows);
    const double extra = extraNow(input.timelineExtra, n, h);
    const Heights sizes = heights(extra, n);
    f.collapsed = collapsed(extra, n);
    // The rounded heights are taken off here, not the extra itself, so rounding lands in the
    // picture and the rows below it keep their place. A 912-point window with three rows gives
    // 338; collapsed, 338 + 28 + 36 + 26 = 428.
    const double vh =
        std::max(minPicture, (3 - n) * 46.0 - belowPicture + (h - headerHeight) -
                                 (sizes.strip - stripHeight) - n * (sizes.row - rowHeight) +
                                 (f.collapsed ? 26 : 0));
    f.video = QRectF(28, headerHeight, cw, vh);
    const double top = headerHeight + vh + 14;
    f.play = QRectF(28, top, 40, 40);
    f.time = QRectF(82, top + 11, 240, 18);
    f.full = QRectF(w - 64, top + 2, 36, 36);
    f.kept = QRectF(f.full.left() - 16 - 440, top + 11, 440, 18);
    f.zoomOut = QRectF(250, top + 7, 26, 26);
    f.zoomSlider = QRectF(282, top + 10, 110, 20);
    f.zoomIn = QRectF(398, top + 7, 26, 26);
    f.splitBar = QRectF(28, top + 40, cw, 14);
    f.tools = QRectF(28, top + 54, cw, 44);
    f.strip = QRectF(106, top + 132, cw - 78, sizes.strip);
    // The ruler, the span rows and the scroller share this left edge and width, so one x means the
    // same time in each.
    const double bandX = f.strip.left() + 14;
    const double bandWidth = f.strip.width() - 28;
    f.ruler = QRectF(bandX, top + 112, bandWidth, 20);
    f.videoLabel = QRectF(28, f.strip.top() + (sizes.strip - 16) / 2, 70, 16);
    double y = f.strip.bottom() + rowGap;
    for (size_t i = 0; i < 3; ++i) {
        f.rowShown[i] = input.rows[i];
        if (!input.rows[i])
            continue;
        f.rows[i] = QRectF(bandX, y, bandWidth, sizes.row);
        f.rowLabels[i] = QRectF(28, y + (sizes.row - 16) / 2, 70, 16);
        y += sizes.row + rowGap;
    }
    f.scroller = QRectF(bandX, y, bandWidth, 6);
    f.inspectorY = y + 16;
    placeKeys(input, f);
    return f;
}

double buttonWidth(double titleWidth)
{
    return std::ceil(titleWidth) + 34;
}

InspectorFrames layoutInspector(const InspectorInput& input)
{
    InspectorFrames f;
    const double w = input.width;
    const double y = input.y;
    // A longer title (a translation, a count in the thousands) keeps its whole text.
    const double left = std::max(148.0, 28 + std::ceil(input.titleWidth) + 12);
    f.title = QRectF(28, y + 7, left - 28, 18);
    auto placeDetail = [&](double x) {
        const double room = std::max(0.0, w - 28 - x);
        f.detailWraps = input.detailWidth > room;
        // Two lines reach a little above and below the row's buttons, short of the shortcut row.
        f.detail = f.detailWraps ? QRectF(x, y - 4, room, 40) : QRectF(x, y + 8, room, 17);
    };
    if (!input.captionField) {
        f.chips = QRectF(left, y + 1, input.chipsWidth, 30);
        double x = f.chips.right() + 18;
        for (size_t i = 0; i < input.buttons.size(); ++i) {
            if (!input.buttons[i].visible)
                continue;
            const double bw = buttonWidth(input.buttons[i].titleWidth);
            f.buttons[i] = QRectF(x, y, bw, 32);
            x += bw + 8;
        }
        placeDetail(x + 8);
        return f;
    }
    const double w1 = buttonWidth(input.deleteCaption.titleWidth);
    const double w2 = buttonWidth(input.captionMenu.titleWidth);
    const double total = w1 + w2 + 8;
    // Keeps 150 points for the detail and 24 for the gaps. At width 1120, with `left` 148 and two
    // buttons of 100, the field gets 562 and the detail starts at 942, exactly 150 before the
    // margin. In a narrow window the field stops at 160 and the detail shrinks instead.
    const double fw = std::max(160.0, w - 28 - left - total - 150 - 24);
    f.fieldBox = QRectF(left, y, fw, 32);
    // Relative to the field's box, unlike the other frames.
    f.field = QRectF(10, 7, fw - 20, 19);
    double x = left + fw + 16;
    f.deleteCaption = QRectF(x, y, w1, 32);
    x += w1 + 8;
    f.captionMenu = QRectF(x, y, w2, 32);
    placeDetail(x + w2 + 8);
    return f;
}

} // namespace zevrin::EditorLayout
