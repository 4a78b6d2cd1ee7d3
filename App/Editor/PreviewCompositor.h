#pragma once
// The editor preview's picture chain: for every frame the player shows, it reads the edit the
// editor last pushed (blur spans, look, zoom plan, events and crop from the `BlurStore`, the
// webcam bubble from the `CamStore`, and the recorded pointer) and runs the export's one recipe
// on it, leaving out the captions (a view over the picture shows them) and the output size.
//
// The preview composes at the size it shows, not the recording's: the frame is first scaled to
// the pixels the picture covers on screen (never up), and since every part of the edit is
// placed in fractions of the picture, the preview and the saved video agree up to resolution.
//
// Threads: `compose` runs on the player's render thread; `setShownSize` on the main thread.
// The stores guard themselves; the shown size is guarded here. The stores outlive the player
// that runs this compositor.

#include "Editor/BlurStore.h"
#include "Export/CamStore.h"
#include "Export/FrameRecipe.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace zevrin {

class PointerArt;

// Which parts of the edit the preview composes. While a blur span is selected or crop mode is on
// the whole recording shows (blur covers and the recorded pointer only), so that boxes and crop
// are placed on the full picture. The zoom is composed only where the picture box cannot show it
// by a transform: with a look, a webcam bubble or a crop.
struct PreviewParts
{
    struct Edit
    {
        bool lookActive = false;
        bool blurSelected = false;
        bool cropping = false;
        bool zoomSpans = false;
        bool blurSpans = false;
        bool pointerTrack = false;
        bool camFrames = false;
        bool camTrack = false;
        bool cropWhole = true;
    };

    bool look = false;
    bool plan = false;
    bool crop = false;
    bool camera = false;
    // Whether the player composes at all; without it frames show as decoded.
    bool compose = false;

    friend bool operator==(const PreviewParts&, const PreviewParts&) = default;

    static PreviewParts of(const Edit& edit);
};

class PreviewCompositor
{
public:
    PreviewCompositor(const BlurStore& store, const CamStore& cams,
                      std::shared_ptr<const PointerArt> pointer);

    // The largest picture the frames are composed at: the edited picture's size on screen in
    // device pixels (after the crop). Empty: the recording's own size.
    void setShownSize(QSize pixels) ZEVRIN_EXCLUDES(lock_);
    // The edited picture's own pixel size: the crop's size in the recording when the crop is
    // shown, else the recording's.
    void setEditedSize(QSize pixels) ZEVRIN_EXCLUDES(lock_);

    // The edit as it stands now, read field by field.
    FrameRecipe recipe() const;
    QImage compose(const QImage& frame, double t) const ZEVRIN_EXCLUDES(lock_);

    // The frame scaled so that its edited picture fits `shown` (never enlarged).
    static QImage fitted(const QImage& frame, QSize edited, QSize shown);

private:
    const BlurStore& store_;
    const CamStore& cams_;
    const std::shared_ptr<const PointerArt> pointer_;
    mutable Mutex lock_;
    QSize shown_ ZEVRIN_GUARDED_BY(lock_);
    QSize edited_ ZEVRIN_GUARDED_BY(lock_);
};

} // namespace zevrin
