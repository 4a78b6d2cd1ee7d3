/*
 * Turns the music choice of an edit into a file, a preview and a mix for the save. A load gets two
 * answers in turn, first the file and then whether sound works, and each is checked against the
 * load's number before it is used. `plan` is built anew on every call from the edit and the speech
 * found so far, and both `follow` and `mix` take the volume from it, so preview and save share one
 * curve. Until the speech scan has delivered, the plan is made without speech.
 */
#include "Editor/MusicController.h"

#include "Core/Edit/SpeechScan.h"
#include "Core/Edit/TimeMap.h"
#include "Editor/MusicPreview.h"
#include "Editor/MusicStore.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Audio/SoundCheck.h"
#include "Platform/Media/AudioFileReader.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/StoppableThread.h"

#include <QPointer>

namespace zevrin {

namespace {

constexpr double unplayableToastSeconds = 3.5;

} // namespace

MusicController::MusicController(Environment environment, Hooks hooks, QObject* parent)
    : QObject(parent), env_(std::move(environment)), hooks_(std::move(hooks))
{
}

// Defined here because the header only declares `StoppableThread`, and the `unique_ptr` needs the
// full type to delete it.
MusicController::~MusicController() = default;

void MusicController::choiceChanged(const MusicLook& old)
{
    const MusicLook& music = hooks_.edit().music;
    if (old.source != music.source || (!url_ && music.on))
        load();
    if (!music.on && preview_)
        preview_->pause();
}

void MusicController::load()
{
    // Forgetting the old file at once makes `active` false and `mix` empty until the new answer
    // arrives, so the former track is not used for the new choice.
    url_.reset();
    const std::uint64_t task = ++task_;
    const MusicLook::Source source = hooks_.edit().music.source;
    QPointer<MusicController> self(this);
    const auto current = [self, task, source] {
        return self && !self->stopped_ && self->task_ == task &&
               self->hooks_.edit().music.source == source;
    };
    MusicStore::url(source, this, [self, current](std::optional<QString> found) {
        if (!current())
            return;
        self->url_ = found;
        // The notice is for music that is switched on; a missing file for music that is off stays
        // silent.
        if (!found && self->hooks_.edit().music.on)
            self->env_.toast(L10n::text(QStringLiteral("That music can't be played")),
                             L10n::text(QStringLiteral("Choose another track or file.")),
                             QStringLiteral("music.note"), unplayableToastSeconds);
        if (self->hooks_.found)
            self->hooks_.found();
        // Only the preview waits for this check. `url_` is already set, so a save can mix the
        // music in even where sound cannot be played.
        self->env_.soundCheck->works(self, [self, current, found](bool ok) {
            if (!current())
                return;
            if (ok) {
                if (!self->preview_)
                    self->preview_ = new MusicPreview(self->env_.sinks, self);
                self->preview_->load(found);
            }
            if (self->onLoaded)
                self->onLoaded();
        });
    });
}

bool MusicController::active() const
{
    return hooks_.edit().music.on && url_.has_value();
}

MusicPlan MusicController::plan() const
{
    const EditState& edit = hooks_.edit();
    // Speech is kept in source time, so cuts and speed changes need no new scan: the map turns the
    // ranges into output time at each call.
    const TimeMap map(edit.range.start, edit.range.end, edit.clips.segments());
    return MusicPlan(edit.music, map.duration(), map.outputRanges(speech_));
}

std::optional<MusicMix> MusicController::mix() const
{
    if (!active())
        return std::nullopt;
    return MusicMix{*url_, plan().ramps(rampStep)};
}

void MusicController::follow(std::optional<double> outputTime)
{
    if (!preview_)
        return;
    if (outputTime && active())
        preview_->play(*outputTime, plan().level(*outputTime));
    else
        preview_->pause();
}

void MusicController::scanSpeech(const QString& recording)
{
    QPointer<MusicController> self(this);
    speechScan_ = std::make_unique<StoppableThread>(
        "zevrin-speech", [self, path = recording](StoppableThread::Control& control) {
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
            // A stopped scan may have heard only part of the recording, so its ranges are not
            // delivered. A failed read goes on and delivers an empty list.
            if (control.stopRequested())
                return;
            // `speech_` is written on the main thread, where `plan` reads it, so it needs no lock.
            Dispatch::main(self, [self, found = std::move(found)] {
                if (self && !self->stopped_)
                    self->speech_ = found;
            });
        });
}

void MusicController::stop()
{
    // Nothing clears this flag, so a stopped controller accepts no further answers, even from a
    // later `load`.
    stopped_ = true;
    if (preview_)
        preview_->stop();
    if (speechScan_)
        speechScan_->stop();
}

} // namespace zevrin
