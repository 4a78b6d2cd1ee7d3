#pragma once
// Cameras and microphones as the recorder's setup card sees them, set by the test.

#include "Recorder/RecorderChooser.h"

#include <memory>

namespace zevrin::testing {

// Cameras and microphones as the card sees them, changed at will.
class FakeChooserDevices final : public ChooserDevices
{
public:
    std::vector<Device> cameras{{"cam-a", "Integrated Camera"}, {"cam-b", "USB Webcam"}};
    std::vector<Device> microphones{{"mic-a", "Built-in Audio Analog Stereo"}};
    std::optional<QString> savedCamera;
    std::optional<QString> savedMicrophone;
    int stores = 0;

    std::vector<Device> all(Kind kind) const override
    {
        return kind == Kind::camera ? cameras : microphones;
    }
    std::optional<Device> chosen(Kind kind) const override
    {
        const std::optional<QString>& saved = kind == Kind::camera ? savedCamera : savedMicrophone;
        for (const Device& d : all(kind)) {
            if (saved && d.uniqueID == *saved)
                return d;
        }
        return std::nullopt;
    }
    std::optional<Device> current(Kind kind) const override
    {
        if (auto c = chosen(kind))
            return c;
        const std::vector<Device> devices = all(kind);
        return devices.empty() ? std::nullopt : std::optional(devices.front());
    }
    std::optional<QString> savedID(Kind kind) const override
    {
        return kind == Kind::camera ? savedCamera : savedMicrophone;
    }
    void setSavedID(std::optional<QString> id, Kind kind) override
    {
        ++stores;
        (kind == Kind::camera ? savedCamera : savedMicrophone) = std::move(id);
    }

    // The watch the card holds now, if any: a test calls its `onChange` as a device comes or
    // goes.
    DeviceWatch* watching() const { return *live_; }
    std::unique_ptr<DeviceWatch> watch() override { return std::make_unique<Watch>(live_); }

private:
    struct Watch final : DeviceWatch
    {
        explicit Watch(std::shared_ptr<DeviceWatch*> live) : live_(std::move(live))
        {
            *live_ = this;
        }
        ~Watch() override
        {
            if (*live_ == this)
                *live_ = nullptr;
        }
        std::shared_ptr<DeviceWatch*> live_;
    };
    // Shared with the watch: a card goes on a later turn of the event loop, which may come
    // after the test that made these devices has ended.
    std::shared_ptr<DeviceWatch*> live_ = std::make_shared<DeviceWatch*>(nullptr);
};

} // namespace zevrin::testing
