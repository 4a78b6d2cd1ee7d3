#pragma once
// What the inspector row says and offers for the current selection: a clip, a blur span, a
// caption, a zoom span, or, with nothing selected, the zoom overview. Worked out from the edit
// alone, so the texts and the shown controls can be checked without the window; the root view
// applies the answer to its controls. Texts are translated; the clock texts are the editor's
// one time format (tenths of a second).
//
// A selection index outside its list counts as no selection of that kind.

#include "Editor/EditState.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zevrin {

struct RecEvents;

namespace EditorInspector {

enum class Mode { blur, caption, clip, zoomSpan, zoomOverview };

// Which inspector controls show. The chip rows' selections are indices into their options.
struct Controls
{
    bool captionField = false; // with its box and the delete-caption button
    bool captionMenu = false;
    bool speedChips = false;
    bool cutClip = false;
    bool restoreClip = false;
    bool joinClip = false;
    bool hideCam = false;
    bool showCam = false;
    bool scaleChips = false;
    bool styleChips = false;
    bool addBox = false;
    bool deleteBox = false;
    bool deleteBlur = false;
    bool deleteZoom = false;
    bool autoZoom = false;
    bool addZoom = false;
    bool clearZooms = false;
};

struct View
{
    Mode mode = Mode::zoomOverview;
    QString title;
    QString detail;
    Controls shown;
    std::optional<int> speedChip;
    bool speedChipsFaded = false; // a cut clip
    std::optional<int> styleChip;
    std::optional<int> scaleChip;
    bool autoEnabled = false;
    std::optional<size_t> index; // of the described clip or span
};

struct Input
{
    const EditState* edit = nullptr;
    EditSelection selection;
    const RecEvents* events = nullptr;
    bool camMovie = false;
    double defaultScale = 2;
};

View describe(const Input& input);

// The clip speeds offered by the speed chips, and their labels.
inline constexpr std::array<double, 5> clipSpeeds{1, 1.5, 2, 4, 8};
QStringList speedLabels();
QStringList scaleLabels();

// `format` with each "%d" and "%@" replaced by the next value, in order.
QString fill(QString format, const QStringList& values);
QString clock(double seconds);
// The translated text of an English key.
QString text(const char* key);

// The kept-length label: "Keeping …" alone while no clip is sped up or cut, else with the new
// length in front.
QString keptText(const TrimRange& range, const ClipList& clips);

} // namespace EditorInspector

} // namespace zevrin
