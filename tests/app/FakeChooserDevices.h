#pragma once
// Cameras and microphones as the recorder's setup card sees them, set by the test.

#include "Recorder/RecorderChooser.h"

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
    DeviceWatch* watching = nullptr;
    std::unique_ptr<DeviceWatch> watch() override { return std::make_unique<Watch>(watching); }

private:
    struct Watch final : DeviceWatch
    {
        explicit Watch(DeviceWatch*& live) : live_(live) { live_ = this; }
        ~Watch() override
        {
            if (live_ == this)
                live_ = nullptr;
        }
        DeviceWatch*& live_;
    };
};

} // namespace zevrin::testing
