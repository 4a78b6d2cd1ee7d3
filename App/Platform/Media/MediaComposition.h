#pragma once
// What a movie holds (`MediaInfo`, read by `MediaProbe`) and a composition of tracks taken from
// one or more files, which the frame grabber and the preview player read as one movie.
//
// A track keeps its own time range: it is inserted at its own start, nothing is trimmed,
// stretched or aligned, so a composition time is the same number in the track's file and the
// composition lasts as long as its longest track. The editor joins the copy of a recording
// without the pointer (its video) with the recording's sound this way.

#include "Core/Geometry/Geometry.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace zevrin {

enum class TrackKind { video, audio };

struct AudioFormat
{
    int sampleRate = 0;
    int channels = 0;
    std::string sampleFormat; // FFmpeg's name, e.g. "fltp"
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

struct MediaTrack
{
    QString path;         // the file the track comes from
    int streamIndex = -1; // the stream in that file
    TrackKind kind = TrackKind::video;
    std::string codec;
    double start = 0;    // seconds
    double duration = 0; // seconds; the track's time range is [start, start + duration)
    // Video only.
    Size naturalSize;              // pixels as stored, before the display matrix
    double nominalFrameRate = 0;   // 0 when the file does not say
    AffineTransform displayMatrix; // turns stored pixels upright (the "preferred transform")
    int rotationDegrees = 0;       // clockwise display rotation: 0, 90, 180 or 270
    // Audio only.
    AudioFormat audio;

    double end() const { return start + duration; }
    // The picture size after the display matrix (width and height swapped for 90 and 270).
    Size displaySize() const;
};

struct MediaInfo
{
    QString path;
    double duration = 0; // seconds, finite and >= 0
    std::vector<MediaTrack> tracks;

    const MediaTrack* firstVideo() const;
    std::vector<MediaTrack> tracksOf(TrackKind kind) const;
};

class MediaComposition
{
public:
    MediaComposition() = default;
    // Every track of one file.
    static MediaComposition of(const MediaInfo& info);
    // The clean copy's first video track with every audio track of the sound file; nothing when
    // the clean copy has no video track.
    static std::optional<MediaComposition> joined(const MediaInfo& clean, const MediaInfo& sound);

    // Inserts the whole time range of `track` at its own start.
    void insert(const MediaTrack& track);

    const std::vector<MediaTrack>& tracks() const { return tracks_; }
    const MediaTrack* firstVideo() const;
    std::vector<MediaTrack> tracksOf(TrackKind kind) const;
    // The end of the longest track.
    double duration() const;

private:
    std::vector<MediaTrack> tracks_;
};

} // namespace zevrin
