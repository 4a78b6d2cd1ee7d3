#include "Editor/EditorPreferences.h"

#include "Core/Edit/PieceTrack.h"

#include <cmath>
#include <string>
#include <string_view>

namespace zevrin::EditorPreferences {

namespace {

constexpr std::string_view lookKey = "recLook";
constexpr std::string_view camLookKey = "recCamLook";
constexpr std::string_view exportKey = "recExport";
constexpr std::string_view musicKey = "recMusic";
constexpr std::string_view burnCaptionsKey = "captionsInVideo";

// The value decoded from the data under `key`; the type's default when there is none or it
// does not decode.
template <class T> T read(const UserDefaults& store, std::string_view key)
{
    const auto bytes = store.data(key);
    if (!bytes)
        return T{};
    return T::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())))
        .value_or(T{});
}

void write(UserDefaults& store, std::string_view key, const std::optional<std::string>& json)
{
    if (json)
        store.setData(key, QByteArray::fromStdString(*json));
    else
        store.remove(key);
}

} // namespace

VideoLook savedLook(const UserDefaults& store)
{
    return read<VideoLook>(store, lookKey);
}

void setSavedLook(const VideoLook& look, UserDefaults& store)
{
    write(store, lookKey, look.encoded());
}

CameraLook savedCamLook(const UserDefaults& store)
{
    return read<CameraLook>(store, camLookKey);
}

void setSavedCamLook(const CameraLook& look, UserDefaults& store)
{
    write(store, camLookKey, look.encoded());
}

ExportOptions savedExport(const UserDefaults& store)
{
    return read<ExportOptions>(store, exportKey);
}

void setSavedExport(const ExportOptions& options, UserDefaults& store)
{
    write(store, exportKey, options.encoded());
}

MusicLook savedMusic(const UserDefaults& store)
{
    MusicLook look = read<MusicLook>(store, musicKey);
    look.on = false;
    return look;
}

void setSavedMusic(const MusicLook& look, UserDefaults& store)
{
    write(store, musicKey, look.encoded());
}

bool burnCaptions(const UserDefaults& store)
{
    return store.boolean(burnCaptionsKey).value_or(true);
}

void setBurnCaptions(bool on, UserDefaults& store)
{
    store.setBool(burnCaptionsKey, on);
}

std::size_t nearest(double scale, std::span<const double> levels)
{
    if (levels.empty())
        return 2;
    std::size_t best = 0;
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
