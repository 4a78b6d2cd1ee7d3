/*
 * Allocates a System V segment, maps it here, has the X server map it too, and undoes both on
 * reset or on any failed step. Members are set only after every step succeeded, so a non-null
 * address_ means a live mapping and a server-side attachment. Moving clears the source's address,
 * which leaves its destructor nothing to undo.
 */
#include "Platform/X11/ShmSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <utility>

namespace zevrin {

ShmSegment::ShmSegment(xcb_connection_t* c, std::size_t bytes, const AttachCheck& attached)
{
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void* address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    bool ok = false;
    try {
        // The server attaches by id, so its answer is awaited before the id is marked for removal.
        ok = attached(xcb_shm_attach_checked(c, seg, static_cast<std::uint32_t>(id), 0));
    } catch (...) {
        ::shmctl(id, IPC_RMID, nullptr);
        ::shmdt(address);
        throw;
    }
    ::shmctl(id, IPC_RMID, nullptr);
    if (!ok) {
        ::shmdt(address);
        return;
    }
    c_ = c;
    seg_ = seg;
    address_ = address;
    size_ = bytes;
}

ShmSegment& ShmSegment::operator=(ShmSegment&& other) noexcept
{
    if (this != &other) {
        reset();
        c_ = other.c_;
        seg_ = std::exchange(other.seg_, 0);
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void ShmSegment::reset()
{
    if (address_ != nullptr) {
        if (c_ != nullptr && xcb_connection_has_error(c_) == 0)
            xcb_shm_detach(c_, seg_);
        ::shmdt(address_);
    }
    address_ = nullptr;
    size_ = 0;
    seg_ = 0;
}

} // namespace zevrin
