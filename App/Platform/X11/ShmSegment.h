#pragma once
// A block of shared memory the X server writes images into (MIT-SHM), reused from grab to grab.
// The segment is marked for removal as soon as the server has attached it, so it never outlives
// the process even if the process dies; detached and unmapped when the object goes. Move-only.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zevrin {

class ShmSegment
{
public:
    // Tells whether the server accepted the attach request; may throw (a deadline passed), in
    // which case the memory is released before the exception goes on.
    using AttachCheck = std::function<bool(xcb_void_cookie_t attach)>;

    ShmSegment() = default;
    // Empty (false) when the memory cannot be had or the server refuses it.
    ShmSegment(xcb_connection_t* c, std::size_t bytes, const AttachCheck& attached);
    ~ShmSegment() { reset(); }
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ShmSegment(ShmSegment&& other) noexcept { *this = std::move(other); }
    ShmSegment& operator=(ShmSegment&& other) noexcept;

    void reset();
    // The connection is gone, and the server let go of the segment with it: only the mapping is
    // left to undo.
    void disown() { c_ = nullptr; }
    explicit operator bool() const { return address_ != nullptr; }
    xcb_shm_seg_t seg() const { return seg_; }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(address_); }
    std::uint8_t* data() { return static_cast<std::uint8_t*>(address_); }
    std::size_t size() const { return size_; }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zevrin
