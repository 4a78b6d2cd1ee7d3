// The webcam bubble, the captions over the picture and the style of the editor's root view: the
// bubble drawers of the preview and of a save, the overlays on the picture, and the style and
// camera popovers' contents. Every change made here goes through the edit's change observers
// (`lookChanged`, `camChanged`) with one undo step per gesture.

#include "Editor/TrimView.h"

#include "Editor/CamOverlay.h"
#include "Editor/CamPanel.h"
#include "Editor/CaptionOverlay.h"
#include "Editor/EditorPreferences.h"
#include "Editor/StylePanel.h"
#include "Editor/VideoBox.h"
#include "Export/CamFrames.h"
#include "Export/CaptionArt.h"
#include "Platform/Settings/UserDefaults.h"

#include <algorithm>

namespace zevrin {

// Draws the webcam bubble and the captions over the picture and supplies the bubble and caption
// layers for the preview and for a save. The overlays are children of the video box: the bubble
// asks `camViewRect` where it stands, and a drag goes to `dragCamera`, which stores the new look
// in the document. Both overlays must be made before `showCaptionAt` runs, as it uses them without
// a check. The preview keeps one frame reader in `camFrames_`, while a save opens its own. The
// style and camera panels send their changes to the document, with the gesture's begin and finish
// hooks around them.
void TrimView::buildCameraOverlays()
{
    camOverlay_ = new CamOverlay(video_);
    captionOverlay_ = new CaptionOverlay(video_);
    QPointer<TrimView> self(this);
    camOverlay_->rect = [self]() -> std::optional<QRectF> {
        return self ? self->camViewRect() : std::nullopt;
    };
    camOverlay_->onDrag = [self](QPointF centre, CamDragPhase phase) {
        if (self)
            self->dragCamera(centre, phase);
    };
}

std::shared_ptr<const FrameLayer> TrimView::previewCamDraw() const
{
    if (!camMovie_ || !camTrack_)
        return nullptr;
    // The reader is opened on first use and kept for later calls. A failed open leaves it null, so
    // the next call tries again.
    if (!camFrames_)
        camFrames_ = CamFrames::open(*camMovie_);
    if (!camFrames_)
        return nullptr;
    return std::make_shared<CamDraw>(camFrames_, camTrack_, state_.camLook,
                                     state_.clips.camHiddenRanges());
}

std::shared_ptr<const FrameLayer> TrimView::camDrawForSave()
{
    if (!camMovie_ || !camTrack_)
        return nullptr;
    // A reader of its own: the save reads in its own order while the preview keeps playing.
    std::shared_ptr<CamFrames> frames = CamFrames::open(*camMovie_);
    if (!frames)
        return nullptr;
    return std::make_shared<CamDraw>(std::move(frames), camTrack_, state_.camLook,
                                     state_.clips.camHiddenRanges());
}

std::shared_ptr<const CaptionSource> TrimView::captionBurnForSave()
{
    if (state_.captions.empty() || !EditorPreferences::burnCaptions(*env_.settings))
        return nullptr;
    // The captions get the size of the cropped output picture, not that of the whole recording.
    return std::make_shared<CaptionArt::Burn>(state_.captions.segments(), baseSize());
}

void TrimView::showCaptionAt(double t)
{
    const double shown = video_->aspect;
    // Differences up to 0.0001 are ignored: 1.7778 against 1.77778 is off by 0.00002 and causes no
    // repaint.
    if (std::abs(captionOverlay_->aspect - shown) > 0.0001) {
        captionOverlay_->aspect = shown;
        captionOverlay_->update();
    }
    // Stays empty when burning is switched off or no caption covers `t`. `setText` still runs
    // then, which takes the words of a caption that has ended off the picture.
    std::optional<QString> text;
    if (EditorPreferences::burnCaptions(*env_.settings))
        if (const std::optional<Caption> caption = state_.captions.active(t))
            text = QString::fromStdString(caption->text);
    captionOverlay_->setText(std::move(text));
    camOverlay_->refresh();
}

std::optional<QRectF> TrimView::camViewRect() const
{
    // No bubble is shown without a webcam file, while a blur is selected or while cropping. A time
    // at which the clips hide the webcam gives none either.
    if (!camFile_ || selection_.blur || cropping_)
        return std::nullopt;
    const double t = now();
    if (state_.clips.camHidden(t))
        return std::nullopt;
    const QRectF picture = video_->pictureRect();
    // The bubble is worked out at the picture's size on screen, counted from the picture's own
    // corner, and moved into the box below: a picture starting at 40 with the bubble at 100 puts
    // it at 140.
    const std::optional<CameraLook::Bubble> bubble =
        state_.camLook.rect(t, camTrack_, picture.width(), picture.height());
    if (!bubble)
        return std::nullopt;
    return QRectF(picture.left() + bubble->x, picture.top() + bubble->y, bubble->w, bubble->h);
}

void TrimView::dragCamera(QPointF centre, CamDragPhase phase)
{
    const QRectF picture = video_->pictureRect();
    if (picture.width() <= 0 || picture.height() <= 0)
        return;
    // The undo step is taken before the first move changes the look, so one undo brings back the
    // place from before the drag.
    if (phase == CamDragPhase::began)
        remember();
    const double t = now();
    const QSize base = baseSize();
    // Sizes here are in output pixels, while the centre is a fraction of the picture: with the
    // picture at 100 and 800 wide, a pointer at 500 gives 0.5. The kept bubble is turned back the
    // same way: x 1700 and width 200 in a 1920 wide output give 1800 / 1920 = 0.9375.
    CameraLook look = state_.camLook.customized(t, camTrack_, base.width(), base.height());
    look.move((centre.x() - picture.left()) / picture.width(),
              (centre.y() - picture.top()) / picture.height());
    // The stored centre is where the bubble ends up once it is kept inside the picture.
    if (const std::optional<CameraLook::Bubble> kept =
            look.rect(t, camTrack_, base.width(), base.height()))
        look.move((kept->x + kept->w / 2) / base.width(), (kept->y + kept->h / 2) / base.height());
    doc_.setCamLook(look);
    if (phase == CamDragPhase::ended)
        dropEmptyUndo();
}

QWidget* TrimView::makeStylePanel()
{
    const bool hasEvents = events_ && !events_->events.empty();
    // The last flag needs both a clean copy of the recording and a pointer track; one alone leaves
    // it false.
    auto* panel = new StylePanel(state_.look, hasEvents, hasCleanCopy() && hasPointerTrack());
    panel->gesture.onBegin = bound<&TrimView::remember>();
    panel->gesture.onFinish = bound<&TrimView::dropEmptyUndo>();
    panel->onChange = [self = QPointer<TrimView>(this)](const VideoLook& look, bool) {
        if (self)
            self->doc_.setLook(look);
    };
    return panel;
}

QWidget* TrimView::makeCameraPanel()
{
    auto* panel = new CameraPanel(state_.camLook);
    QPointer<TrimView> self(this);
    panel->customize = [self](const CameraLook& look) {
        // A look that is already custom passes through with its flag set. So does any look once
        // the view is gone, since the playhead and the output size can't be read then.
        if (!self || look.custom) {
            CameraLook custom = look;
            custom.custom = true;
            return custom;
        }
        const QSize base = self->baseSize();
        return look.customized(self->now(), self->camTrack_, base.width(), base.height());
    };
    panel->gesture.onBegin = bound<&TrimView::remember>();
    panel->gesture.onFinish = bound<&TrimView::dropEmptyUndo>();
    panel->onChange = [self](const CameraLook& look, bool) {
        if (self)
            self->doc_.setCamLook(look);
    };
    return panel;
}

} // namespace zevrin
