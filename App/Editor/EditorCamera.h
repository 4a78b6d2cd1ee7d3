#pragma once
// The webcam bubble and the captions over the editor's picture, and the style and camera
// popovers' contents: the bubble drawers of the preview and of a save, the burnt-in captions of a
// save, the overlays' place and text at the playhead, and dragging the bubble.
//
// It owns the preview's reader of the webcam movie. It reads the edit the view's document holds
// and changes it only through the document (`setLook`, `setCamLook`) between its `remember` and
// `dropEmptyUndo`, so every gesture is one undo step.
//
// Main thread only. The drawers it hands out are read on the preview's render thread and a
// save's workers; each holds its own copy of the look.

#include "Core/Recording/CameraLook.h"

#include <QRectF>

#include <memory>
#include <optional>

class QWidget;

namespace zevrin {

class CamFrames;
class CaptionSource;
enum class CamDragPhase;
struct EditorChrome;
class FrameLayer;
class TrimView;

class EditorCamera
{
public:
    EditorCamera(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui) {}
    EditorCamera(const EditorCamera&) = delete;
    EditorCamera& operator=(const EditorCamera&) = delete;

    // Connects the bubble's overlay to the playhead and the drag.
    void wire();
    // None without webcam frames or a camera track; shares the one reader of the webcam movie.
    std::shared_ptr<const FrameLayer> previewDraw() const;
    // With a reader of its own: the save reads in its own order while the preview keeps playing.
    std::shared_ptr<const FrameLayer> drawForSave() const;
    std::shared_ptr<const CaptionSource> captionBurnForSave() const;
    void showCaptionAt(double t);
    std::optional<QRectF> viewRect() const;
    // The panel's starting point: the look made custom where the bubble is now.
    CameraLook customize(const CameraLook& look) const;
    QWidget* makeStylePanel();
    QWidget* makeCameraPanel();
    // The reader closes now rather than when the last drawer that shares it goes.
    void close();

private:
    void drag(QPointF centre, CamDragPhase phase);

    TrimView& view_;
    EditorChrome& ui_;
    // Opened at the first use.
    mutable std::shared_ptr<CamFrames> camFrames_;
};

} // namespace zevrin
