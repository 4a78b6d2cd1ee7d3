// The editor's background music: the music popover, the choice kept in the edit (and so in
// undo), finding the file for it, the speech scan that lowers the music, and the preview that
// plays it under the video.
//
// Finding a file may take a render of a built-in song; each new load bumps `musicTask_`, and an
// answer that arrives for an older load, for a source that is no longer chosen or after the
// window closed is dropped.

#include "Editor/TrimView.h"

#include "Core/Edit/SpeechScan.h"
#include "Core/Edit/TimeMap.h"
#include "Editor/EditorPreferences.h"
#include "Editor/MusicPanel.h"
#include "Editor/MusicPreview.h"
#include "Editor/MusicStore.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/StoppableThread.h"

namespace zevrin {

namespace {

constexpr double unplayableToastSeconds = 3.5;

} // namespace

QWidget* TrimView::makeMusicPanel()
{
    auto* panel = new MusicPanel(state_.music);
    QPointer<TrimView> self(this);
    panel->onChange = bound<&TrimView::changeMusic, const MusicLook&, bool>();
    panel->onPickFile = [self] {
        if (!self)
            return;
        self->closePopover(Popover::music);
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
    // 3-4. A new source always loads; the same one only while its file is still unknown.
    const bool sameSource = old.source == state_.music.source;
    if (!sameSource || (!musicURL_ && state_.music.on))
        loadMusic();
    // 5.
    if (!state_.music.on && musicPreview_)
        musicPreview_->pause();
    // 6.
    refreshSaveButton();
    updateTracks();
}

void TrimView::loadMusic()
{
    musicURL_.reset();
    const std::uint64_t task = ++musicTask_;
    const MusicLook::Source source = state_.music.source;
    QPointer<TrimView> self(this);
    const auto current = [self, task, source] {
        return self && !self->stopped_ && self->musicTask_ == task &&
               self->state_.music.source == source;
    };
    MusicStore::url(source, this, [self, current](std::optional<QString> found) {
        if (!current())
            return;
        self->musicURL_ = found;
        if (!found && self->state_.music.on)
            self->env_.toast(L10n::text(QStringLiteral("That music can't be played")),
                             L10n::text(QStringLiteral("Choose another track or file.")),
                             QStringLiteral("music.note"), unplayableToastSeconds);
        self->refreshSaveButton();
        self->updateTracks();
        self->env_.soundCheck->works(self, [self, current, found](bool ok) {
            if (!current())
                return;
            if (ok) {
                if (!self->musicPreview_)
                    self->musicPreview_ = new MusicPreview(self->env_.sinks, self);
                self->musicPreview_->load(found);
            }
            if (self->onMusicLoaded)
                self->onMusicLoaded();
        });
    });
}

MusicPlan TrimView::musicPlan() const
{
    const TimeMap map(state_.range.start, state_.range.end, state_.clips.segments());
    return MusicPlan(state_.music, map.duration(), map.outputRanges(speech_));
}

void TrimView::syncMusicPreview(std::optional<double> outputTime)
{
    if (!musicPreview_)
        return;
    if (outputTime && musicActive())
        musicPreview_->play(*outputTime, musicPlan().level(*outputTime));
    else
        musicPreview_->pause();
}

void TrimView::scanSpeech()
{
    QPointer<TrimView> self(this);
    speechScan_ = std::make_unique<StoppableThread>(
        "zevrin-speech", [self, path = file_](StoppableThread::Control& control) {
            SpeechLevels scan;
            std::vector<std::pair<double, double>> found;
            try {
                readAudioTrack(path, SpeechLevels::sampleRate, 1,
                               [&](std::span<const float> samples) {
                                   scan.add(samples);
                                   return !control.stopRequested();
                               });
                found = scan.ranges();
            } catch (const std::exception&) {
                // No sound, or sound that cannot be read: the music is never lowered.
            }
            if (control.stopRequested())
                return;
            Dispatch::main(self, [self, found = std::move(found)] {
                if (self && !self->stopped_)
                    self->speech_ = found;
            });
        });
}

} // namespace zevrin
