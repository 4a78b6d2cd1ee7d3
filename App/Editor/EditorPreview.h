#pragma once
// The editor's live preview: the edit played on a player that plays the plain recording (the
// transport corrects it at every step), every view moved with the playhead, scrubbing, the zoom
// shown by transforming the picture where that is enough, what the compositor is fed, and the
// paused still with its covers that the blur-box editor draws on.
//
// It owns the transport, the webcam store and the compositor the player's render thread reads,
// the still maker and the still asked for. It reads the edit and the selections of the view's
// document and the recording facts the view loaded; it changes no part of the edit. The
// view owns it and outlives it; the view lets go of the player before this object goes, because
// the render thread reads the stores held here.
//
// Main thread only; the compositor and the stores it reads are the render thread's, under their
// own locks.

#include "Export/CamStore.h"

#include <QSize>

#include <memory>
#include <optional>

namespace zevrin {

struct EditorChrome;
class FrameGrabber;
class PreviewCompositor;
class PreviewTransport;
class TrimView;

class EditorPreview
{
public:
    EditorPreview(TrimView& view, EditorChrome& ui);
    ~EditorPreview();
    EditorPreview(const EditorPreview&) = delete;
    EditorPreview& operator=(const EditorPreview&) = delete;

    // Made at the first use: the clock checks it schedules need the view's event loop.
    PreviewTransport& transport();
    const PreviewTransport* madeTransport() const { return transport_.get(); }
    // Whether the player composes its frames (the edit changes the picture).
    bool composites() const;
    // The playhead: the player's time, 0 without a player.
    double now() const;

    // Loading has ended: the picture, the 60 Hz report and the first frame.
    void start();
    // The window is going: no more reports, and the store lets go of the webcam drawer.
    void stopReports();
    void dropCamera();

    void pause();
    void togglePlay();
    void seek(double t);
    void tick(double t);
    void scrub(double t);
    void scrubEnd();
    // Feeds the compositor the edit as it stands and switches composing on or off.
    void update();
    void redrawPaused();
    void updateStill(std::optional<double> at);
    void showBoxes();

private:
    // The player's periodic report: ticks unless a paused scrub is busy.
    void observe(double t);
    // The zoom is shown by transforming the picture rather than composing it.
    bool zooms() const;
    // No blur span is selected and crop mode is off: the picture shows the whole edit.
    bool shownAsEdited() const;
    QSize editedPixels() const;

    TrimView& view_;
    EditorChrome& ui_;
    std::unique_ptr<PreviewTransport> transport_;
    CamStore camStore_;
    std::shared_ptr<PreviewCompositor> compositor_;
    QSize shownPixels_;
    std::shared_ptr<FrameGrabber> stillGen_;
    std::optional<double> stillWanted_;
    int timeObserver_ = 0;
};

} // namespace zevrin
