/*
 * Turns the edit and the current selection into a plain description of the inspector: mode, texts,
 * visible controls and selected chips. describe picks one mode and hands over to the matching
 * helper, which fills in the rest; no widget is touched, and EditorChrome::showInspector applies
 * the result. The text helpers at the end also serve the labels outside the inspector.
 */
#include "Editor/EditorInspector.h"

#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TimeMap.h"
#include "Editor/EditDocument.h"
#include "Editor/EditorPreferences.h"
#include "Foundation/Localization/L10n.h"

#include <algorithm>
#include <cmath>

namespace zevrin::EditorInspector {

namespace {

const QString wideSeparator = QStringLiteral("  \u00B7  ");
const QString dash = QStringLiteral(" \u2013 ");

QString number(size_t n)
{
    return QString::number(n);
}

QString span(double start, double end)
{
    return clock(start) + dash + clock(end);
}

// A selection may hold an index past the end of its track. Checking it here lets the describe
// helpers index the segments directly.
template <typename T> bool valid(const std::optional<size_t>& index, const PieceTrack<T>& track)
{
    return index && *index < track.size();
}

// Indexes count from 0 and titles from 1, so index 0 of three captions reads as caption 1 of 3.
void describeCaption(const Input& in, size_t i, View& v)
{
    const Caption& c = in.edit->captions.segments()[i];
    v.title = fill(text("Caption %d of %d"), {number(i + 1), number(in.edit->captions.size())});
    v.detail = span(c.start, c.end);
}

// Speed 0 marks a clip that is cut out. It swaps the cut button for the restore button and fades
// the speed chips.
void describeClip(const Input& in, size_t i, View& v)
{
    const ClipList& clips = in.edit->clips;
    const double s = clips.speeds()[i];
    const auto [a, b] = clips.bounds(i);
    const double length = b - a;
    v.shown.speedChips = true;
    v.shown.cutClip = s != 0;
    v.shown.restoreClip = !v.shown.cutClip;
    v.shown.joinClip = true;
    if (in.camMovie) {
        const bool hidden = clips.camHidden()[i];
        v.shown.hideCam = !hidden;
        v.shown.showCam = hidden;
    }
    // The first chip is the fallback when no speed lies within 0.01 of the clip's. The tolerance
    // absorbs rounding: 1.495 would still match a chip of 1.5.
    v.speedChip = 0;
    for (size_t k = 0; k < clipSpeeds.size(); ++k) {
        if (std::abs(clipSpeeds[k] - s) <= 0.01) {
            v.speedChip = int(k);
            break;
        }
    }
    v.speedChipsFaded = s == 0;
    v.title = fill(text("Clip %d of %d"), {number(i + 1), number(clips.count())});
    QString lengthPart;
    // Testing for 0 first also keeps the division in the last branch valid. A clip of 10 seconds
    // at speed 2 is described as playing in 5.
    if (s == 0)
        lengthPart = fill(text("%@ cut out"), {clock(length)});
    else if (s == 1)
        lengthPart = clock(length);
    else
        lengthPart = fill(text("%@ plays in %@"), {clock(length), clock(length / s)});
    v.detail = lengthPart + wideSeparator + span(a, b);
}

void describeBlur(const Input& in, size_t i, View& v)
{
    const BlurSegment& segment = in.edit->blur.segments()[i];
    const size_t n = segment.boxes.size();
    v.title = fill(text("Blur %d of %d"), {number(i + 1), number(in.edit->blur.size())});
    const QString boxes = n == 1 ? text("1 box") : fill(text("%d boxes"), {number(n)});
    v.detail = boxes + QStringLiteral(" \u00B7 ") + text("drag on the picture") + wideSeparator +
               span(segment.start, segment.end);
    const auto& styles = BlurSegment::allStyles;
    const auto found = std::find(styles.begin(), styles.end(), segment.style);
    // A style missing from the list selects the first chip instead of an index past the end.
    v.styleChip = found == styles.end() ? 0 : int(found - styles.begin());
    // A single box cannot be deleted on its own; the control needs at least two boxes and one of
    // them selected.
    v.shown.deleteBox = n >= 2 && in.selection.box.has_value();
}

void describeZoomSpan(const Input& in, size_t i, View& v)
{
    const ZoomSegment& z = in.edit->zoom.segments()[i];
    v.title = fill(text("Zoom %d of %d"), {number(i + 1), number(in.edit->zoom.size())});
    v.detail = span(z.start, z.end) + wideSeparator + clock(z.end - z.start);
    v.scaleChip = int(EditorPreferences::nearest(z.scale));
    v.shown.deleteZoom = true;
}

void describeOverview(const Input& in, View& v)
{
    const size_t c = in.edit->zoom.size();
    v.title = c == 0 ? text("Zoom level") : text("All zooms");
    // With no zoom selected, the chips show the default scale rather than that of any existing
    // zoom.
    v.scaleChip = int(EditorPreferences::nearest(in.defaultScale));
    v.shown.autoZoom = true;
    v.shown.addZoom = true;
    v.shown.clearZooms = c > 0;
    v.autoEnabled = EditDocument::hasClicks(in.events);
    // Two causes leave automatic zoom off, and each has its own message: no event log at all, or a
    // log without clicks or typing.
    if (!v.autoEnabled && !in.events)
        v.detail = text("Clicks weren't recorded for this video. Add zooms by hand.");
    // A log with pointer moves only, or with nothing at all, has no click to zoom in on.
    else if (!v.autoEnabled)
        v.detail = text("No clicks or typing in this video. Add zooms by hand.");
    else if (c == 0)
        v.detail = text("Zooms in where you click and type");
    else if (c == 1)
        v.detail = text("1 zoom · click one to change it");
    else
        v.detail = fill(text("%d zooms · click one to change it"), {number(c)});
}

} // namespace

// Keys contain characters beyond ASCII, such as the ellipsis and the middle dot, so they must be
// read as UTF-8 to match.
QString text(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

// in.edit must not be null. If several selections are set, the first valid one wins in the order
// blur, caption, clip, zoom; with none valid, the overview is shown.
View describe(const Input& in)
{
    View v;
    const EditState& e = *in.edit;
    const EditSelection& s = in.selection;
    if (valid(s.blur, e.blur)) {
        v.mode = Mode::blur;
        v.index = s.blur;
    } else if (valid(s.caption, e.captions)) {
        v.mode = Mode::caption;
        v.index = s.caption;
    } else if (s.clip && *s.clip < e.clips.count()) {
        v.mode = Mode::clip;
        v.index = s.clip;
    } else if (valid(s.zoom, e.zoom)) {
        v.mode = Mode::zoomSpan;
        v.index = s.zoom;
    } else {
        v.mode = Mode::zoomOverview;
    }
    v.shown.captionField = v.mode == Mode::caption;
    // The caption menu shows for a selected caption, and in the overview once captions exist. A
    // selected blur, clip or zoom hides it.
    if (v.mode == Mode::caption)
        v.shown.captionMenu = true;
    else if (e.captions.empty() || v.mode == Mode::blur || v.mode == Mode::clip)
        v.shown.captionMenu = false;
    else
        v.shown.captionMenu = v.mode != Mode::zoomSpan;
    switch (v.mode) {
    case Mode::caption:
        describeCaption(in, *v.index, v);
        return v;
    case Mode::clip:
        describeClip(in, *v.index, v);
        return v;
    case Mode::blur:
        v.shown.styleChips = v.shown.addBox = v.shown.deleteBlur = true;
        describeBlur(in, *v.index, v);
        return v;
    case Mode::zoomSpan:
        v.shown.scaleChips = true;
        describeZoomSpan(in, *v.index, v);
        return v;
    case Mode::zoomOverview:
        v.shown.scaleChips = true;
        describeOverview(in, v);
        return v;
    }
    return v;
}

QStringList speedLabels()
{
    QStringList labels;
    for (double speed : clipSpeeds)
        labels << QString::fromStdString(PieceTrack<ZoomSegment>::label(speed));
    return labels;
}

// Chip i stands for scales()[i], so the order must not be changed here alone.
QStringList scaleLabels()
{
    QStringList labels;
    for (double scale : PieceTrack<ZoomSegment>::scales())
        labels << QString::fromStdString(PieceTrack<ZoomSegment>::label(scale));
    return labels;
}

// Replaces placeholders from left to right, so a translation has to keep them in the order of the
// values. Surplus values are ignored and surplus placeholders stay in the text.
QString fill(QString format, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype d = format.indexOf(QLatin1String("%d"), from);
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        // indexOf gives -1 for a missing kind, so the nearer position is taken only when both
        // kinds are found.
        qsizetype next = d < 0 ? at : (at < 0 ? d : std::min(d, at));
        if (next < 0)
            break;
        format.replace(next, 2, value);
        // Searching resumes behind the inserted text, so a value that itself contains a
        // placeholder is not filled again. In "Blur %d of %d" with 2 and 5, the 2 goes in at
        // position 5 and the search goes on from 6.
        from = next + value.size();
    }
    return format;
}

QString clock(double seconds)
{
    return QString::fromStdString(TrimRange::clock(seconds));
}

QString keptText(const TrimRange& range, const ClipList& clips)
{
    const QString kept =
        fill(text("Keeping %@  (%@ – %@)"),
             {clock(range.end - range.start), clock(range.start), clock(range.end)});
    const TimeMap map(range.start, range.end, clips.segments());
    // Clips can be edited while the kept range still maps plainly to the same length, within 0.01
    // seconds. A new length would then only repeat the kept one, so it is left out.
    if (!clips.isEdited() ||
        (map.isPlain() && std::abs(map.duration() - (range.end - range.start)) <= 0.01))
        return kept;
    return fill(text("New length %@"), {clock(map.duration())}) + wideSeparator + kept;
}

} // namespace zevrin::EditorInspector
