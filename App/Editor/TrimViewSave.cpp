// The editor's side of saving: the guards only the view can judge, the edit handed to the
// save controller, the export choice and its panel, and the locked look of the editor while a
// save runs.

#include "Editor/TrimView.h"

#include "Editor/BlurBoxesView.h"
#include "Editor/ControlAlpha.h"
#include "Editor/EditorPreferences.h"
#include "Editor/EditorTools.h"
#include "Editor/ExportPanel.h"
#include "Editor/ProgressRow.h"
#include "Editor/RoundButton.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Media/VideoEncoder.h"

#include <QLineEdit>

namespace zevrin {

namespace {

constexpr double savingAlpha = 0.4;
constexpr double toolsSavingAlpha = 0.45;

void fadeControl(QWidget* view, double alpha)
{
    if (view)
        setControlAlpha(view, alpha);
}

void lockControl(QWidget* view, bool locked, double alpha = savingAlpha)
{
    if (!view)
        return;
    view->setEnabled(!locked);
    fadeControl(view, locked ? alpha : 1);
}

} // namespace

void TrimView::setEditForTesting(const EditState& edit)
{
    apply(edit);
}

ProgressRow* TrimView::progressRow() const
{
    return static_cast<ProgressRow*>(progress_);
}

ExportOptions TrimView::exportOptions() const
{
    return saveController_.options();
}

void TrimView::setExportOptions(const ExportOptions& options)
{
    if (saveController_.setOptions(options))
        exportChanged();
}

QWidget* TrimView::makeExportPanel()
{
    auto* panel = new ExportPanel(exportOptions(), baseSize(), doc_.outputLength(),
                                  videoEncoderAvailable(VideoCodec::hevc));
    QPointer<TrimView> self(this);
    panel->onChange = [self](const ExportOptions& options) {
        if (self)
            self->setExportOptions(options);
    };
    QPointer<ExportPanel> shown(panel);
    panel->onSave = [self, shown] {
        if (shown && shown->window() != (self ? self->window() : nullptr))
            shown->window()->close();
        if (self)
            self->save();
    };
    return panel;
}

SaveController::Environment TrimView::saveEnvironment() const
{
    return {env_.sideFiles, env_.settings, env_.clock,      env_.exporter,
            env_.toast,     env_.logError, env_.writeEvents};
}

SaveController::Hooks TrimView::saveHooks()
{
    return {bound<&TrimView::setSaving, bool>(),
            [this](double value) {
                progressRow()->value = value;
                progressRow()->update();
            },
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
        toggleFullScreen();
    endCrop();
    preview_.pause();
    SaveController::Order order;
    order.file = file_;
    order.edit = state_;
    order.base = baseSize();
    order.zoom = plan_;
    if (rec_.events)
        order.events = std::make_shared<const RecEvents>(*rec_.events);
    order.lookActive = lookActive();
    if (hasCleanCopy())
        order.pointerClean = rec_.pointerClean;
    order.pointer = pointerArt_;
    if (EditorPreferences::burnCaptions(*env_.settings) && !state_.captions.empty())
        order.captions = camera_.captionBurnForSave();
    order.music = musicController_.mix();
    if (rec_.camFile)
        order.camera = [this] { return camDrawForSave(); };
    saveController_.save(std::move(order));
}

void TrimView::cancelExport()
{
    saveController_.cancel();
}

void TrimView::cancelSaveForQuit()
{
    saveController_.cancelForQuit();
}

bool TrimView::saving() const
{
    return saveController_.saving();
}

void TrimView::setSaveSession(std::shared_ptr<SaveSession> session, std::optional<QString> output,
                              std::optional<QString> gifVideo)
{
    saveController_.setSession(std::move(session), std::move(output), std::move(gifVideo));
    refreshSaveButton();
}

void TrimView::syncSaveActivity()
{
    saveController_.syncActivity();
}

// --- The editor while saving --------------------------------------------------------------------

void TrimView::setSaving(bool on)
{
    ProgressRow* row = progressRow();
    row->setVisible(on);
    row->value = 0;
    row->update();
    if (on)
        lockControl(saveButton_, true);
    else
        refreshSaveButton();
    for (QWidget* view : std::initializer_list<QWidget*>{strip_, zoomView_, blurView_, captionView_,
                                                         boxes_, captionField_})
        if (view)
            view->setEnabled(!on);
    lockControl(playButton_, on);
    lockControl(tools_, on, toolsSavingAlpha);
    if (tools_)
        tools_->update();
    for (QWidget* chips : std::initializer_list<QWidget*>{speedChips_, styleChips_, scaleChips_})
        fadeControl(chips, on ? savingAlpha : 1);
    for (QWidget* button : std::initializer_list<QWidget*>{
             addButton_, deleteButton_, clearButton_, addBoxButton_, deleteBoxButton_,
             deleteBlurButton_, deleteCaptionButton_, captionMenuButton_, cutClipButton_,
             restoreClipButton_, joinClipButton_, hideCamButton_, showCamButton_})
        lockControl(button, on);
    bool clicks = false;
    if (rec_.events)
        for (const RecEvents::Event& event : rec_.events->events)
            clicks = clicks || event.k != "M";
    lockControl(autoButton_, on || !clicks);
}

} // namespace zevrin
