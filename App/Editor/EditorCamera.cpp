/*
 * Connects the webcam bubble, the caption overlay and the look panels to the editor's view and
 * document. Drawing reads the current edit and hands out layers for preview and saving, while
 * drags and panel changes go back through the document, bracketed by remember and dropEmptyUndo so
 * that one gesture is one undo step. Positions pass between widget coordinates, fractions of the
 * picture and output pixels on the way.
 */
#include "Editor/EditorCamera.h"

#include "Editor/CamOverlay.h"
#include "Editor/CamPanel.h"
#include "Editor/CaptionOverlay.h"
#include "Editor/EditorPreferences.h"
#include "Editor/StylePanel.h"
#include "Editor/TrimView.h"
#include "Editor/VideoBox.h"
#include "Export/CamFrames.h"
#include "Export/CaptionArt.h"
#include "Platform/Settings/UserDefaults.h"

#include <algorithm>

namespace zevrin {

void EditorCamera::wire()
{
    // The overlay's callbacks test this pointer first, because they reach into the view and may be
    // called after it is gone.
    QPointer<TrimView> self(&view_);
    ui_.camOverlay_->rect = [self, this]() -> std::optional<QRectF> {
        return self ? viewRect() : std::nullopt;
    };
    ui_.camOverlay_->onDrag = [self, this](QPointF centre, CamDragPhase phase) {
        if (self)
            drag(centre, phase);
    };
}

std::shared_ptr<const FrameLayer> EditorCamera::previewDraw() const
{
    if (!view_.rec_.camMovie || !view_.rec_.camTrack)
        return nullptr;
    // Opened at the first preview and reused after that. A failed open leaves it empty, so the
    // next call tries again.
    if (!camFrames_)
        camFrames_ = CamFrames::open(*view_.rec_.camMovie);
    if (!camFrames_)
        return nullptr;
    return std::make_shared<CamDraw>(camFrames_, view_.rec_.camTrack, view_.state_.camLook,
                                     view_.state_.clips.camHiddenRanges());
}

std::shared_ptr<const FrameLayer> EditorCamera::drawForSave() const
{
    if (!view_.rec_.camMovie || !view_.rec_.camTrack)
        return nullptr;
    // A save opens frames of its own, so reading through the movie does not disturb the preview's
    // reader.
    std::shared_ptr<CamFrames> frames = CamFrames::open(*view_.rec_.camMovie);
    if (!frames)
        return nullptr;
    return std::make_shared<CamDraw>(std::move(frames), view_.rec_.camTrack, view_.state_.camLook,
                                     view_.state_.clips.camHiddenRanges());
}

std::shared_ptr<const CaptionSource> EditorCamera::captionBurnForSave() const
{
    const PieceTrack<Caption>& captions = view_.state_.captions;
    if (captions.empty() || !EditorPreferences::burnCaptions(*view_.env_.settings))
        return nullptr;
    // Laid out for the cropped output size, not the size on screen.
    return std::make_shared<CaptionArt::Burn>(captions.segments(), view_.baseSize());
}

void EditorCamera::showCaptionAt(double t)
{
    CaptionOverlay* overlay = ui_.captionOverlay_;
    const double shown = ui_.video_->aspect;
    // Repaints only for a real change of shape, as this runs for each time shown and the aspect is
    // a computed fraction.
    if (std::abs(overlay->aspect - shown) > 0.0001) {
        overlay->aspect = shown;
        overlay->update();
    }
    // Stays empty when burning is off or no caption covers t, which takes the previous words off
    // the overlay.
    std::optional<QString> text;
    if (EditorPreferences::burnCaptions(*view_.env_.settings))
        if (const std::optional<Caption> caption = view_.state_.captions.active(t))
            text = QString::fromStdString(caption->text);
    overlay->setText(std::move(text));
    // The bubble depends on the time as well, so it is asked for again whenever the time shown
    // moves.
    ui_.camOverlay_->refresh();
}

std::optional<QRectF> EditorCamera::viewRect() const
{
    // The bubble gives way while a blur span is selected or the crop is being set, so it does not
    // take the mouse from those tools.
    if (!view_.rec_.camFile.has_value() || view_.selection_.blur || view_.cropping())
        return std::nullopt;
    const double t = view_.preview_.now();
    if (view_.state_.clips.camHidden(t))
        return std::nullopt;
    const QRectF picture = ui_.video_->pictureRect();
    const std::optional<CameraLook::Bubble> bubble =
        view_.state_.camLook.rect(t, view_.rec_.camTrack, picture.width(), picture.height());
    if (!bubble)
        return std::nullopt;
    // The bubble is measured from the picture's corner, the overlay from its own: with the picture
    // at x 20, a bubble at 100 is drawn at 120.
    return QRectF(picture.left() + bubble->x, picture.top() + bubble->y, bubble->w, bubble->h);
}

void EditorCamera::drag(QPointF centre, CamDragPhase phase)
{
    const QRectF picture = ui_.video_->pictureRect();
    // Keeps the divisions below from dividing by zero, and comes before remember so that no step
    // is recorded without a picture.
    if (picture.width() <= 0 || picture.height() <= 0)
        return;
    if (phase == CamDragPhase::began)
        view_.doc_.remember();
    const double t = view_.preview_.now();
    const QSize base = view_.baseSize();
    // Turns an automatic placement into a fixed one as it stands at this moment, so the drag
    // starts from what is on screen.
    CameraLook look =
        view_.state_.camLook.customized(t, view_.rec_.camTrack, base.width(), base.height());
    // As a fraction of the picture: with its left edge at 100 and a width of 800, a pointer at 500
    // gives 0.5. The limiting below works in output pixels: a 320 wide bubble held at 1600 of 1920
    // is stored as 0.917, even if the pointer was at 1.
    look.move((centre.x() - picture.left()) / picture.width(),
              (centre.y() - picture.top()) / picture.height());
    // The stored centre is where the bubble ends up once it is kept inside the picture.
    if (const std::optional<CameraLook::Bubble> kept =
            look.rect(t, view_.rec_.camTrack, base.width(), base.height()))
        look.move((kept->x + kept->w / 2) / base.width(), (kept->y + kept->h / 2) / base.height());
    view_.doc_.setCamLook(look);
    // A drag that ends where it began leaves no undo step.
    if (phase == CamDragPhase::ended)
        view_.doc_.dropEmptyUndo();
}

CameraLook EditorCamera::customize(const CameraLook& look) const
{
    // A look that is already custom keeps its placement; measuring it again at the current time
    // could move it.
    if (look.custom)
        return look;
    const QSize base = view_.baseSize();
    return look.customized(view_.preview_.now(), view_.rec_.camTrack, base.width(), base.height());
}

QWidget* EditorCamera::makeStylePanel()
{
    const std::optional<RecEvents>& events = view_.rec_.events;
    const bool hasEvents = events && !events->events.empty();
    auto* panel = new StylePanel(view_.state_.look, hasEvents,
                                 view_.rec_.pointerClean && view_.rec_.pointerTrack);
    // The gesture records the step, so onChange may fire many times in between and only sets the
    // look.
    panel->gesture.onBegin = view_.bound<&TrimView::remember>();
    panel->gesture.onFinish = view_.bound<&TrimView::dropEmptyUndo>();
    panel->onChange = [self = QPointer<TrimView>(&view_)](const VideoLook& look, bool) {
        if (self)
            self->doc_.setLook(look);
    };
    return panel;
}

QWidget* EditorCamera::makeCameraPanel()
{
    auto* panel = new CameraPanel(view_.state_.camLook);
    QPointer<TrimView> self(&view_);
    panel->customize = [self, this](const CameraLook& look) {
        // Without the view there is no time or picture size to measure from, so the look is only
        // marked custom and keeps its values.
        if (!self || look.custom) {
            CameraLook custom = look;
            custom.custom = true;
            return custom;
        }
        return customize(look);
    };
    panel->gesture.onBegin = view_.bound<&TrimView::remember>();
    panel->gesture.onFinish = view_.bound<&TrimView::dropEmptyUndo>();
    panel->onChange = [self](const CameraLook& look, bool) {
        if (self)
            self->doc_.setCamLook(look);
    };
    return panel;
}

void EditorCamera::close()
{
    // Layers handed out by previewDraw were given these same frames, so closing affects them too;
    // frames opened for a save are separate.
    if (camFrames_)
        camFrames_->close();
}

} // namespace zevrin
