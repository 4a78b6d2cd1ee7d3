/*
 * Passes each remembered choice through the one typed key its getter and setter share, so that the
 * key decides the format and the default, and adds the rules for music, the caption locale and the
 * nearest zoom level.
 */
#include "Editor/EditorPreferences.h"

#include "Core/Edit/PieceTrack.h"

#include <cmath>
#include <string>
#include <string_view>

namespace zevrin::EditorPreferences {

VideoLook savedLook(const UserDefaults& store)
{
    return store.get(Keys::look);
}

void setSavedLook(const VideoLook& look, UserDefaults& store)
{
    store.set(Keys::look, look);
}

CameraLook savedCamLook(const UserDefaults& store)
{
    return store.get(Keys::camLook);
}

void setSavedCamLook(const CameraLook& look, UserDefaults& store)
{
    store.set(Keys::camLook, look);
}

ExportOptions savedExport(const UserDefaults& store)
{
    return store.get(Keys::exportOptions);
}

void setSavedExport(const ExportOptions& options, UserDefaults& store)
{
    store.set(Keys::exportOptions, options);
}

MusicLook savedMusic(const UserDefaults& store)
{
    MusicLook look = store.get(Keys::music);
    // Cleared on the copy only: the store keeps the flag as it was saved.
    look.on = false;
    return look;
}

void setSavedMusic(const MusicLook& look, UserDefaults& store)
{
    store.set(Keys::music, look);
}

bool burnCaptions(const UserDefaults& store)
{
    return store.get(Keys::burnCaptions);
}

void setBurnCaptions(bool on, UserDefaults& store)
{
    store.set(Keys::burnCaptions, on);
}

QString captionLocale(const QLocale& system)
{
    return system.language() == QLocale::C ? QStringLiteral("en_US") : system.name();
}

std::size_t nearest(double scale, std::span<const double> levels)
{
    // Not a valid index into the empty span, so a caller must not use it on these levels.
    if (levels.empty())
        return 2;
    std::size_t best = 0;
    // The strict comparison keeps the earlier of two equals: 1.75 is 0.25 away from both 1.5 and
    // 2, so index 1 stays.
    for (std::size_t i = 1; i < levels.size(); ++i)
        if (std::abs(levels[i] - scale) < std::abs(levels[best] - scale))
            best = i;
    return best;
}

std::size_t nearest(double scale)
{
    static constexpr auto levels = PieceTrack<ZoomSegment>::scales();
    return nearest(scale, levels);
}

} // namespace zevrin::EditorPreferences
