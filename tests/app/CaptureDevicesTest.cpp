// The choice of camera and microphone over a fake system: saved picks, fallbacks to the default,
// unusable and repeated devices.

#include "Recorder/CaptureDevices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace zevrin {
namespace {

using CaptureDevices::Device;
using CaptureDevices::Kind;

// Stands in for the system's device list. Tests set the fields directly and may change them
// between calls, which is how a device gets plugged in.
class FakeCaptureSystem final : public CaptureDevices::Provider
{
public:
    std::vector<Device> cameras;
    std::vector<Device> microphones;
    // Holds an ID and not a device, so a default can name a device that is missing from the list.
    std::optional<std::string> defaultCamera;
    std::optional<std::string> defaultMicrophone;

    // Hands out the list as it is, with disconnected, suspended and repeated devices, so leaving
    // those out is up to the code under test.
    std::vector<Device> devices(Kind kind) override
    {
        return kind == Kind::camera ? cameras : microphones;
    }
    // Finds the first device with the ID even if it is disconnected or suspended. A caller that
    // wants a usable device has to look at the flags itself.
    std::optional<Device> deviceWithUniqueID(Kind kind, const std::string& id) override
    {
        const auto& list = kind == Kind::camera ? cameras : microphones;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const Device& d) { return d.uniqueID == id; });
        return found == list.end() ? std::nullopt : std::optional<Device>(*found);
    }
    std::optional<Device> defaultDevice(Kind kind) override
    {
        const auto& id = kind == Kind::camera ? defaultCamera : defaultMicrophone;
        // Goes through the list, so a default whose device is not there gives nothing. The case
        // "no camera at all" relies on this: the default is still "a", yet the current camera is
        // "none".
        return id ? deviceWithUniqueID(kind, *id) : std::nullopt;
    }
};

// Serves for microphones as well, since only the ID and the two flags matter to these tests.
// Without flags the device is usable.
Device camDevice(const std::string& id, bool connected = true, bool suspended = false)
{
    return {id, "Camera " + id, "/dev/video-" + id, connected, suspended};
}

std::vector<std::string> ids(const std::vector<Device>& devices)
{
    std::vector<std::string> result;
    for (const Device& device : devices)
        result.push_back(device.uniqueID);
    return result;
}

// Turns a missing device into the text "none", so tables can compare plain strings. No test device
// may have that ID.
std::string idOf(const std::optional<Device>& device)
{
    return device ? device->uniqueID : "none";
}

// Members are built in this order, and `store` needs the path of `folder`. They are destroyed in
// reverse, so the store is gone before its directory is removed. Each test gets a new fixture and
// so begins with no saved picks.
struct CaptureDevicesFixture : ::testing::Test
{
    QTemporaryDir folder;
    UserDefaults store{folder.filePath("settings.json"), Clock::system()};
    FakeCaptureSystem system;
};

TEST_F(CaptureDevicesFixture, ChoosesTheSavedUsableDeviceElseTheDefault)
{
    // `chosen` is the saved pick if it can be used, with no fallback; `current` is what a
    // recording would get, with the default filling in.
    struct Case
    {
        const char* name;
        std::vector<Device> cameras;
        std::optional<std::string> saved;
        std::string chosen;
        std::string current;
    };
    const std::vector<Case> cases = {
        {"nothing saved", {camDevice("a"), camDevice("b")}, std::nullopt, "none", "a"},
        {"saved and plugged in", {camDevice("a"), camDevice("b")}, "b", "b", "b"},
        {"saved but unplugged", {camDevice("a")}, "b", "none", "a"},
        {"saved but disconnected", {camDevice("a"), camDevice("b", false)}, "b", "none", "a"},
        {"saved but suspended", {camDevice("a"), camDevice("b", true, true)}, "b", "none", "a"},
        {"no camera at all", {}, "b", "none", "none"},
    };
    system.defaultCamera = "a";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.cameras = c.cameras;
        // The store is shared by all the cases, so each one writes its own pick, and an empty one
        // removes what was saved before.
        CaptureDevices::setSavedID(c.saved, Kind::camera, store);
        EXPECT_EQ(idOf(CaptureDevices::chosen(Kind::camera, system, store)), c.chosen);
        EXPECT_EQ(idOf(CaptureDevices::current(Kind::camera, system, store)), c.current);
        // The saved pick stays stored whatever happened to its device.
        EXPECT_EQ(CaptureDevices::savedID(Kind::camera, store), c.saved);
    }
}

TEST_F(CaptureDevicesFixture, AnUnpluggedPickIsUsedAgainOnceItIsBack)
{
    system.defaultCamera = "a";
    system.cameras = {camDevice("a")};
    CaptureDevices::setSavedID("b", Kind::camera, store);
    EXPECT_EQ(idOf(CaptureDevices::current(Kind::camera, system, store)), "a");
    // Nothing is saved again here: the pick "b" outlived the time when "a" stood in for it.
    system.cameras.push_back(camDevice("b"));
    EXPECT_EQ(idOf(CaptureDevices::current(Kind::camera, system, store)), "b");
}

// A suspended device is the system's own default may still be current.
TEST_F(CaptureDevicesFixture, ASuspendedDefaultIsCurrentButNeitherListedNorChosen)
{
    system.microphones = {camDevice("m", true, true), camDevice("n")};
    system.defaultMicrophone = "m";
    CaptureDevices::setSavedID("m", Kind::microphone, store);
    // "m" is saved but suspended, so it is refused as a pick. The fallback then returns the system
    // default without asking whether it is suspended, and that is "m" again.
    EXPECT_EQ(idOf(CaptureDevices::chosen(Kind::microphone, system, store)), "none");
    EXPECT_EQ(idOf(CaptureDevices::current(Kind::microphone, system, store)), "m");
    EXPECT_EQ(ids(CaptureDevices::all(Kind::microphone, system)), std::vector<std::string>{"n"});
}

TEST_F(CaptureDevicesFixture, ListsUsableDevicesInOrderEachOnce)
{
    system.cameras = {camDevice("b"),
                      camDevice("a"),
                      camDevice("b"),
                      camDevice("c", false),
                      camDevice("d", true, true),
                      camDevice("a")};
    // The first "b" and "a" stay in the order they came. The second "b" and "a" are repeats, "c"
    // is disconnected and "d" is suspended.
    EXPECT_EQ(ids(CaptureDevices::all(Kind::camera, system)), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(CaptureDevices::all(Kind::microphone, system).empty());
}

TEST_F(CaptureDevicesFixture, SavedIDsLiveUnderTheirKeysAndNoIDRemovesThem)
{
    CaptureDevices::setSavedID("usb-0000:00:14.0-1", Kind::camera, store);
    CaptureDevices::setSavedID("alsa_input.usb-mic", Kind::microphone, store);
    EXPECT_EQ(store.string("recCameraID"), "usb-0000:00:14.0-1");
    EXPECT_EQ(store.string("recMicID"), "alsa_input.usb-mic");
    CaptureDevices::setSavedID(std::nullopt, Kind::camera, store);
    // The key itself must be gone, not just hold an empty text. The microphone's pick has its own
    // key and is left alone.
    EXPECT_FALSE(store.object("recCameraID"));
    EXPECT_EQ(CaptureDevices::savedID(Kind::camera, store), std::nullopt);
    EXPECT_EQ(CaptureDevices::savedID(Kind::microphone, store), "alsa_input.usb-mic");
    // A value that is not text is no pick.
    store.setInteger("recMicID", 3);
    EXPECT_EQ(CaptureDevices::savedID(Kind::microphone, store), std::nullopt);
}

} // namespace
} // namespace zevrin
