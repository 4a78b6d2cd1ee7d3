/*
 * Finds cameras by scanning a folder for video node names, then opening each node and asking its
 * V4L2 driver what it can do. One name parser serves both the scan and the public name check, so
 * the two agree on what counts as a node. A folder or node that cannot be opened, or a failed
 * query, raises no error: it just adds nothing to the list.
 */
#include "Platform/Media/VideoDevices.h"

#include "Platform/FileSystem/UniqueFd.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace zevrin {

namespace {

// The N of "videoN", or -1 for any other name.
int videoNodeNumber(const char* name)
{
    if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0')
        return -1;
    int number = 0;
    for (const char* c = name + 5; *c; ++c) {
        // Testing before the multiplication keeps the int from overflowing: 100000 may take one
        // more digit, giving at most 1000009, and any digit after that is refused.
        if (*c < '0' || *c > '9' || number > 100000)
            return -1;
        number = number * 10 + (*c - '0');
    }
    return number;
}

// The length is bounded by the field's size, so a text that fills its array without a terminating
// zero is not read past.
std::string fixedText(const __u8* text, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

} // namespace

bool isVideoNodeName(const std::string& name)
{
    return videoNodeNumber(name.c_str()) >= 0;
}

std::vector<VideoDevice> listVideoCaptureDevices(const std::string& folder)
{
    std::vector<int> numbers;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (const int number = videoNodeNumber(entry->d_name); number >= 0)
                numbers.push_back(number);
        ::closedir(dir);
    }
    // readdir gives no useful order; sorting numbers rather than names puts video2 before video10.
    std::sort(numbers.begin(), numbers.end());
    std::vector<VideoDevice> devices;
    for (const int number : numbers) {
        const std::string path = folder + "/video" + std::to_string(number);
        // Non-blocking: a busy device still answers its capabilities.
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            continue;
        v4l2_capability capability{};
        int result;
        do
            result = ::ioctl(fd.get(), VIDIOC_QUERYCAP, &capability);
        while (result < 0 && errno == EINTR);
        if (result < 0)
            continue;
        // `capabilities` covers the whole physical device, `device_caps` only this node; without
        // the choice, a camera's metadata node would pass as a capture node.
        const __u32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                               ? capability.device_caps
                               : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || (caps & V4L2_CAP_VIDEO_M2M))
            continue;
        devices.push_back({path, fixedText(capability.card, sizeof capability.card),
                           fixedText(capability.bus_info, sizeof capability.bus_info)});
    }
    return devices;
}

} // namespace zevrin
