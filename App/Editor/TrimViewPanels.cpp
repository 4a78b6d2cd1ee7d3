// The editor's side of the background music: the choice kept in the edit (and so in undo) and
// the music controller's surroundings; the controller finds the file, scans the speech and plays
// the preview.

#include "Editor/TrimView.h"

#include "Editor/EditorPreferences.h"
#include "Editor/MusicPanel.h"

namespace zevrin {

void TrimView::musicChanged(const MusicLook& old)
{
    if (!file_.isEmpty())
        EditorPreferences::setSavedMusic(state_.music, *env_.settings);
    if (QWidget* popover = popovers_.shown(Popover::music))
        if (auto* panel = popover->findChild<MusicPanel*>())
            panel->setLook(state_.music);
    musicController_.choiceChanged(old);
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
