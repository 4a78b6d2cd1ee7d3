#pragma once
// The cameras among the video devices (/dev/video*): only devices that capture pictures (not
// metadata, output or codec nodes), in the order of their node numbers.

#include <string>
#include <vector>

namespace zevrin {

struct VideoDevice
{
    std::string path;    // "/dev/videoN", what the camera reader opens
    std::string card;    // the driver's name for the device
    std::string busInfo; // where it is plugged in: the same for every node of one device
};

// Whether a device node's name is one of the video nodes, "videoN".
bool isVideoNodeName(const std::string& name);

// `folder` is where the device nodes are; tests may point elsewhere.
std::vector<VideoDevice> listVideoCaptureDevices(const std::string& folder = "/dev");

} // namespace zevrin
