/*
 * Finds capture devices by matching the ID saved in the settings against lists built from the
 * video devices and the sound server. `current` asks `chosen` first and turns to the provider's
 * default when that yields nothing, while `all` filters the provider's raw list. The system
 * provider has no fields, so each query builds its list anew, and the provider and the settings
 * store are parameters of the functions that use them.
 */
#include "Recorder/CaptureDevices.h"

#include "Platform/Audio/PulseSources.h"
#include "Platform/Media/VideoDevices.h"

#include <algorithm>
#include <set>

namespace zevrin::CaptureDevices {

namespace {

// Long enough for a busy server, short enough for a menu being filled.
constexpr double kSourceListSeconds = 1.0;

bool usable(const Device& device)
{
    return device.connected && !device.suspended;
}

class SystemProvider final : public Provider
{
public:
    std::vector<Device> devices(Kind kind) override
    {
        return kind == Kind::camera ? cameras() : microphones().first;
    }

    std::optional<Device> deviceWithUniqueID(Kind kind, const std::string& id) override
    {
        // Searches the unfiltered list, so a disconnected device is found too; `chosen` is what
        // turns it down. Of repeated IDs the first wins.
        const auto list = devices(kind);
        const auto found = std::find_if(
            list.begin(), list.end(), [&](const Device& device) { return device.uniqueID == id; });
        return found == list.end() ? std::nullopt : std::optional<Device>(*found);
    }

    std::optional<Device> defaultDevice(Kind kind) override
    {
        if (kind == Kind::camera) {
            const auto list = cameras();
            return list.empty() ? std::nullopt : std::optional<Device>(list.front());
        }
        const auto [list, defaultName] = microphones();
        // The name is empty both when the server names no default and when the list could not be
        // read.
        if (defaultName.empty())
            return std::nullopt;
        const auto found =
            std::find_if(list.begin(), list.end(), [&name = defaultName](const Device& device) {
                return device.uniqueID == name;
            });
        // A default that is a monitor is still the system's choice.
        if (found == list.end())
            return Device{defaultName, defaultName, defaultName, true, false};
        return *found;
    }

private:
    static std::vector<Device> cameras()
    {
        std::vector<Device> list;
        for (const VideoDevice& video : listVideoCaptureDevices()) {
            // Without a bus the node itself is all that identifies the device.
            const std::string id = video.busInfo.empty() ? video.path : video.busInfo;
            // The flags keep their defaults here: a camera that is listed counts as connected and
            // not suspended, so `usable` accepts it. For a microphone, `connected` follows the
            // source's `available`.
            list.push_back({id, video.card.empty() ? video.path : video.card, video.path});
        }
        return list;
    }

    // The microphones and the server's default source's name.
    static std::pair<std::vector<Device>, std::string> microphones()
    {
        const auto sources = listPulseSources(kSourceListSeconds, nullptr);
        // A failed read gives an empty list and an empty name, so callers see it as having no
        // microphone, not as an error.
        if (!sources)
            return {};
        std::vector<Device> list;
        for (const PulseSource& source : sources->sources)
            if (!source.monitor)
                list.push_back({source.name, source.description, source.name, source.available});
        return {std::move(list), sources->defaultSource};
    }
};

} // namespace

Provider& systemProvider()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static SystemProvider provider;
    return provider;
}

const SettingKey<std::string>& key(Kind kind)
{
    return kind == Kind::camera ? RecorderSettingKeys::cameraID : RecorderSettingKeys::microphoneID;
}

std::optional<std::string> savedID(Kind kind, const UserDefaults& store)
{
    return store.find(key(kind));
}

void setSavedID(const std::optional<std::string>& id, Kind kind, UserDefaults& store)
{
    if (id)
        store.set(key(kind), *id);
    else
        store.remove(key(kind));
}

std::optional<Device> chosen(Kind kind, Provider& provider, const UserDefaults& store)
{
    const auto id = savedID(kind, store);
    if (!id)
        return std::nullopt;
    // An unplugged or unusable device gives nothing but leaves the saved ID alone, which lets the
    // pick apply again once the device returns.
    auto device = provider.deviceWithUniqueID(kind, *id);
    if (!device || !usable(*device))
        return std::nullopt;
    return device;
}

std::optional<Device> current(Kind kind, Provider& provider, const UserDefaults& store)
{
    if (auto device = chosen(kind, provider, store))
        return device;
    return provider.defaultDevice(kind);
}

std::vector<Device> all(Kind kind, Provider& provider)
{
    std::vector<Device> list;
    std::set<std::string> taken;
    // The usability test comes first, so an unusable entry does not claim its ID: of a
    // disconnected "a" followed by a connected "a", the second is listed. `insert` copies the ID
    // before the device is moved out.
    for (Device& device : provider.devices(kind))
        if (usable(device) && taken.insert(device.uniqueID).second)
            list.push_back(std::move(device));
    return list;
}

} // namespace zevrin::CaptureDevices
