#pragma once
// What the recorder's setup card chose: what to record and which extras to record with it.
// The settings keep it between recordings (Preferences::recorderChoice), so it lives beside the
// other recording values rather than with the card that edits it.

namespace zevrin {

struct RecorderChoice
{
    // Stored as 0, 1 and 2.
    enum class Kind { screen, window, region };

    Kind kind = Kind::screen;
    bool microphone = true;
    bool systemAudio = true;
    bool webcam = false;
    bool clicks = true;
    bool keys = true;
    bool prompter = false;

    friend bool operator==(const RecorderChoice&, const RecorderChoice&) = default;
};

} // namespace zevrin
