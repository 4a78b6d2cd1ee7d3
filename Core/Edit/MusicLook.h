#pragma once
// The music choice of an edit: whether music is added to the saved video, which music (a
// built-in track by its id or a file chosen by the user, by its path), its volume as a gain
// factor, and whether it is lowered under speech and faded at both ends.
//
// The JSON form is the editor's saved choice and is strict: all five keys are required, and
// "source" holds exactly one of "builtin" and "file", each an object whose "_0" is the id or the
// path ({"builtin": {"_0": "calm"}} for the default).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zevrin {

struct MusicLook
{
    struct Source
    {
        enum class Kind { builtin, file };

        Kind kind = Kind::builtin;
        // The built-in track's id or the file's path.
        std::string value = "calm";

        static Source builtin(std::string id) { return {Kind::builtin, std::move(id)}; }
        static Source file(std::string path) { return {Kind::file, std::move(path)}; }

        friend bool operator==(const Source&, const Source&) = default;
    };

    bool on = false;
    Source source;
    double volume = 0.25;
    // Lower the music while speech is heard.
    bool duck = true;
    bool fade = true;

    // The volumes the panel offers.
    struct VolumeRange
    {
        double lower;
        double upper;
    };
    static constexpr VolumeRange volumeRange{0.05, 0.8};
    // The gain while speech is heard, the seconds over which the music goes down before speech
    // and comes back after it, and the longest fades at the two ends.
    static constexpr double duckLevel = 0.3;
    static constexpr double duckDown = 0.25;
    static constexpr double duckUp = 0.7;
    static constexpr double fadeIn = 1.5;
    static constexpr double fadeOut = 2.5;

    friend bool operator==(const MusicLook&, const MusicLook&) = default;

    // Compact JSON, or nothing when the volume is not finite.
    std::optional<std::string> encoded() const;
    // `failure`, when given, receives why the text was refused ("volume: missing").
    static std::optional<MusicLook> decode(std::string_view json, std::string* failure = nullptr);
};

} // namespace zevrin
