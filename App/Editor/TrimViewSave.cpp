// The editor's side of saving: the guards only the view can judge, the edit handed to the
// save controller, and the editor's look while a save runs.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"
#include "Editor/ProgressRow.h"
#include "Foundation/Localization/L10n.h"

namespace zevrin {

// The cast is unchecked, so whatever is stored in progress_ has to be a ProgressRow.
ProgressRow* TrimView::progressRow() const
{
    return static_cast<ProgressRow*>(progress_);
}

void TrimView::setExportOptions(const ExportOptions& options)
{
    // The return value decides the refresh: the options take part in saveRefusal(), so accepted
    // options can turn an unchanged recording into something to save.
    if (saveController_.setOptions(options))
        refreshSaveButton();
}

SaveController::Environment TrimView::saveEnvironment() const
{
    return {env_.sideFiles, env_.settings, env_.clock,      env_.exporter,
            env_.toast,     env_.logError, env_.writeEvents};
}

SaveController::Hooks TrimView::saveHooks()
{
    // onSaved is looked up when the save ends, not when the hooks are built, so it may be set or
    // cleared in between.
    return {bound<&TrimView::setSaving, bool>(), bound<&TrimView::showProgress, double>(),
            [this](const QString& output) {
                if (onSaved)
                    onSaved(output);
            }};
}

// --- Starting a save ----------------------------------------------------------------------------

void TrimView::save()
{
    if (file_.isEmpty() || !loaded())
        return;
    if (saveRunning())
        return;
    if (listening()) {
        beep();
        return;
    }
    // Each refusal beeps, but tooShort gets no words.
    if (const std::optional<SaveRefusal> refusal = saveRefusal()) {
        beep();
        if (refusal == SaveRefusal::unchanged)
            env_.toast(
                L10n::text("Nothing to save yet"),
                L10n::text("Edit the video first, or save it as a GIF or at a smaller size."),
                QStringLiteral("square.and.arrow.down"), 3.5);
        else if (refusal == SaveRefusal::gifTooLong)
            env_.toast(L10n::text("GIF is for clips up to a minute"),
                       L10n::text("Cut it shorter, or save it as a video."), QStringLiteral("film"),
                       5);
        return;
    }
    // Everything that moves stops, even when the save then refuses a GIF that is too long.
    if (fullScreen_)
        placement_.toggleFullScreen();
    // Cropping ends and the preview pauses before the order is filled, so the order reads the edit
    // as it stands after both.
    endCrop();
    preview_.pause();
    SaveController::Order order;
    order.file = file_;
    order.edit = state_;
    order.base = baseSize();
    order.zoom = plan_;
    // The order gets its own constant copy of the events, so later changes to rec_ don't reach a
    // running save. Without events the pointer stays unset.
    if (rec_.events)
        order.events = std::make_shared<const RecEvents>(*rec_.events);
    order.lookActive = lookActive();
    if (rec_.pointerClean)
        order.pointerClean = rec_.pointerClean;
    order.pointer = pointerArt_;
    if (EditorPreferences::burnCaptions(*env_.settings) && !state_.captions.empty())
        order.captions = camera_.captionBurnForSave();
    order.music = musicController_.mix();
    // Passed as a callable, so the camera drawer is made when the controller asks for it. It
    // captures this, so the view has to outlive that call.
    if (rec_.camFile)
        order.camera = [this] { return camera_.drawForSave(); };
    saveController_.save(std::move(order));
}

void TrimView::setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                              std::optional<QString> gifVideo)
{
    saveController_.setSession(std::move(session), std::move(output), std::move(gifVideo));
    refreshSaveButton();
}

// --- The editor while saving --------------------------------------------------------------------

void TrimView::setSaving(bool on)
{
    // The lock comes first in both directions. Once it is lifted, the button is worked out again
    // from the edit, which may still be too short to save.
    lockForSave(on, EditDocument::hasClicks(rec_.facts().events));
    if (!on)
        refreshSaveButton();
}

void TrimView::showProgress(double value)
{
    progressRow()->value = value;
    progressRow()->update();
}

} // namespace zevrin
