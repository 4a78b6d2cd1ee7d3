#pragma once
// The teleprompter's rules: speed and font limits, word counting, reading time, and the scroll
// speed that brings the last line past the reading line exactly when the reading time is up.
// The panel supplies the measured text height and the elapsed time; nothing here reads a clock.

#include <string>
#include <string_view>

namespace zevrin::Prompter {

inline constexpr int minWPM = 60;
inline constexpr int maxWPM = 240;
inline constexpr int wpmStep = 10;
inline constexpr int defaultWPM = 140;
inline constexpr double minFont = 18;
inline constexpr double maxFont = 64;
inline constexpr double fontStep = 4;
inline constexpr double defaultFont = 30;
// Height of the reading line as a fraction of the visible script area, from its top.
inline constexpr double readingLine = 0.3;

int clampWPM(int wpm);
double clampFont(double font);
// Words are runs of characters between Unicode white space and line breaks (UTF-8 text).
int words(std::string_view text);
// Seconds to read `words` at `wpm` (limited to the allowed speeds).
double duration(int words, int wpm);
// Points per second that move the whole text height past the reading line in the reading time.
double speed(double textHeight, int words, int wpm);
// Seconds of reading left with the script scrolled to `offset`.
double remaining(double offset, double textHeight, int words, int wpm);
// Whole minutes and seconds, "m:ss" (minutes are not folded into hours).
std::string clock(double seconds);

// The running teleprompter's scroll position. Stopped -> running (the panel sets `running`) ->
// ended (advance reaches the end); restart() or a nudge that leaves text ahead returns to
// stopped.
struct Scroll
{
    double offset = 0; // points scrolled from the top of the script
    bool running = false;
    bool ended = false;

    friend bool operator==(const Scroll&, const Scroll&) = default;

    void advance(double elapsedSeconds, double speed, double textHeight);
    // Moves by `delta` points within the text; keeps `running` so a nudge while running carries
    // on from the new place.
    void nudge(double delta, double textHeight);
    void restart();
};

} // namespace zevrin::Prompter
