#pragma once
// Turns a music choice into a playable audio file. A file the user chose is used where it is,
// while it exists. A built-in song is rendered once by the synthesizer and kept as AAC in the
// cache folder under its id and the render version ("calm-v1.m4a"), so every editor and every
// later launch reuses it, and a new synthesizer version renders afresh.
//
// Only the three built-in ids name cache files: an id from the settings that is anything else
// (a path, "..", an unknown song) finds no file, so the id can never reach outside the folder.
//
// Rendering runs on a thread of its own that the caller does not own: closing the editor does
// not stop it, and a finished file stays in the cache. The file is written under a hidden
// temporary name in the folder and moved onto its name only when complete, so the cached name
// never holds a partly written file. Two editors asking at once may render twice; the last move
// wins, each with its own temporary name.
//
// Main thread, apart from `make`, which may run anywhere.

#include "Core/Edit/MusicLook.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zevrin::MusicStore {

inline constexpr int sampleRate = 32000;
inline constexpr int channels = 2;
inline constexpr int bitRate = 160000;

// $XDG_DATA_HOME/zevrin/music (~/.local/share without the variable).
QString folder();
// The cache file of a built-in song in `folder`; none for an id that is not built in.
std::optional<QString> builtinURL(const QString& id, const QString& inFolder = folder());
// Renders the song and writes it as AAC to `destination`: true when the file is in place.
bool make(const QString& id, const QString& destination);
// A playable file for `source`, handed to `done` on the main thread later (dropped when
// `context` is gone first); none when the file is missing or the song cannot be made.
void url(const MusicLook::Source& source, QObject* context,
         std::function<void(std::optional<QString>)> done, const QString& inFolder = folder());
// The open panel for the user's own music; `done` gets the chosen file, or none.
void pick(std::function<void(std::optional<QString>)> done);
// "Calm", "Bright", "Focus" in the user's language; any other id as it is.
QString name(const QString& id);
// A one-line description of a built-in song; empty for any other id.
QString detail(const QString& id);

} // namespace zevrin::MusicStore
