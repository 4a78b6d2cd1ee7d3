#pragma once
// One editor's background music: the file found for the music choice of the edit, the preview
// that plays it under the video, and the speech found in the recording, where the music is
// lowered. The choice itself lives in the edit (and so in undo); the controller reads it through
// `Hooks::edit`, so it runs and is tested without a window.
//
// Finding a file may take a render of a built-in song. Each load is numbered, and an answer that
// arrives for an older load, for a source that is no longer chosen, or after `stop` is dropped.
//
// Threads: every member runs on the main thread. The speech scan reads the recording's sound on
// a thread of its own and hands the ranges back through the event loop to this object.

#include "Core/Edit/MusicPlan.h"
#include "Editor/EditState.h"
#include "Editor/EditorToast.h"
#include "Export/ExportJob.h"
#include "Platform/Media/AudioSink.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

class MusicPreview;
class SoundCheck;
class StoppableThread;

class MusicController : public QObject
{
    Q_OBJECT
public:
    // The music's gain follows its fades and the edges of speech in steps this long, seconds.
    static constexpr double rampStep = 0.1;

    // What the music needs from the editor's surroundings: whether sound can be played, the
    // sound server's streams, and the notice for music that cannot be played.
    struct Environment
    {
        SoundCheck* soundCheck = nullptr;
        AudioSinkFactory sinks;
        EditorToast toast;
    };

    // The edit as it stands, and what the editor refreshes once a file was looked for.
    struct Hooks
    {
        std::function<const EditState&()> edit;
        std::function<void()> found;
    };

    MusicController(Environment environment, Hooks hooks, QObject* parent = nullptr);
    ~MusicController() override;

    // The choice changed from `old`: a new source always loads, the same one only while its file
    // is still unknown; music turned off pauses the preview.
    void choiceChanged(const MusicLook& old);
    // Looks for the file of the current choice.
    void load();
    // Finds the speech in `recording` on a thread of its own.
    void scanSpeech(const QString& recording);
    // The preview at an output time of the edit; none pauses it.
    void follow(std::optional<double> outputTime);
    // Stops the preview and the scan; later answers are dropped.
    void stop();

    // The music is on and its file was found.
    bool active() const;
    // The music's volume over the output of the edit as it stands.
    MusicPlan plan() const;
    // What a save mixes in; none while the music is not active.
    std::optional<MusicMix> mix() const;
    const std::optional<QString>& url() const { return url_; }
    // The speech found in the recording, in source time.
    const std::vector<std::pair<double, double>>& speech() const { return speech_; }
    MusicPreview* preview() const { return preview_; }

    // Runs when a load has ended, after the preview took the file (tests).
    std::function<void()> onLoaded;

private:
    Environment env_;
    Hooks hooks_;
    std::optional<QString> url_;
    // Bumped by every new load, so an older one's answer is dropped.
    std::uint64_t task_ = 0;
    bool stopped_ = false;
    MusicPreview* preview_ = nullptr; // a child, made once sound is known to work
    std::vector<std::pair<double, double>> speech_;
    std::unique_ptr<StoppableThread> speechScan_;
};

} // namespace zevrin
