// The microphones of the test desktop's sound server: its sources without the sinks' monitors,
// and its default source.

#include "Recorder/CaptureDevices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zevrin {
namespace {

using CaptureDevices::Kind;

TEST(CaptureDevices, MicrophonesAreTheServersSourcesWithoutMonitors)
{
    auto& system = CaptureDevices::systemProvider();
    const auto microphones = CaptureDevices::all(Kind::microphone, system);
    ASSERT_FALSE(microphones.empty());
    EXPECT_TRUE(std::any_of(microphones.begin(), microphones.end(),
                            [](const auto& device) { return device.uniqueID == "test_mic"; }));
    for (const auto& device : microphones) {
        EXPECT_EQ(device.uniqueID.find(".monitor"), std::string::npos) << device.uniqueID;
        EXPECT_EQ(device.openName, device.uniqueID);
        EXPECT_FALSE(device.localizedName.empty());
    }
    const auto standard = system.defaultDevice(Kind::microphone);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->uniqueID, "test_mic");
    EXPECT_EQ(system.deviceWithUniqueID(Kind::microphone, "test_sink.monitor"), std::nullopt);
}

} // namespace
} // namespace zevrin
