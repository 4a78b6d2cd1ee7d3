#pragma once
// What the recorder's setup card chose: what to record and which extras to record with it.
// The settings keep it between recordings (Preferences::recorderChoice).

namespace zevrin {

class RecorderChooser
{
public:
    struct Choice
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

        friend bool operator==(const Choice&, const Choice&) = default;
    };
};

} // namespace zevrin
