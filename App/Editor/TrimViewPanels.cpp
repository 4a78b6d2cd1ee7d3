// The editor's side of the background music: the music popover, the choice kept in the edit
// (and so in undo), and the music controller's surroundings; the controller finds the file,
// scans the speech and plays the preview.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"
#include "Editor/MusicPanel.h"
#include "Editor/MusicStore.h"

namespace zevrin {

QWidget* TrimView::makeMusicPanel()
{
    auto* panel = new MusicPanel(state_.music);
    QPointer<TrimView> self(this);
    panel->onChange = bound<&TrimView::changeMusic, const MusicLook&, bool>();
    panel->onPickFile = [self] {
        if (!self)
            return;
        self->popovers_.close(Popover::music);
        MusicStore::pick([self](std::optional<QString> file) {
            if (self && file)
                self->setMusic(*file);
        });
    };
    return panel;
}

void TrimView::setMusic(const QString& file)
{
    doc_.chooseMusic(file.toStdString());
}

void TrimView::musicChanged(const MusicLook& old)
{
    // 1.
    if (!file_.isEmpty())
        EditorPreferences::setSavedMusic(state_.music, *env_.settings);
    // 2.
    if (QWidget* popover = shownPopover(Popover::music))
        if (auto* panel = popover->findChild<MusicPanel*>())
            panel->setLook(state_.music);
    // 3-5.
    musicController_.choiceChanged(old);
    // 6.
    refreshSaveButton();
    updateTracks();
}

MusicController::Environment TrimView::musicEnvironment() const
{
    return {env_.soundCheck, env_.sinks, env_.toast};
}

MusicController::Hooks TrimView::musicHooks()
{
    return {[this]() -> const EditState& { return state_; },
            [this] {
                refreshSaveButton();
                updateTracks();
            }};
}

} // namespace zevrin
