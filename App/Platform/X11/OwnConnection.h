#pragma once
// Pieces for code that talks to the X server on a connection of its own, off Qt's (the screen
// grab and the window streams): the connection, resources freed with it, and waiting for a
// reply without ever blocking past a deadline.

#include "Platform/X11/X11.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace zevrin::X11 {

struct Disconnect
{
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Waits for the reply to `sequence` until `deadline`, reading the socket without blocking past
// it. Null when the server answered with an error; throws `Broken` when the connection broke,
// `Late` when the deadline passed.
template <class R, class Broken, class Late>
Reply<R> awaitReply(xcb_connection_t* c, unsigned int sequence,
                    std::chrono::steady_clock::time_point deadline)
{
    xcb_flush(c);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error) != 0) {
            std::free(error);
            return Reply<R>(static_cast<R*>(reply));
        }
        if (xcb_connection_has_error(c) != 0)
            throw Broken();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw Late();
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
    }
}

// A server-side resource freed with the request of its kind (nothing is sent on a broken
// connection). Move-only.
template <void (*Free)(xcb_connection_t*, std::uint32_t)> class ServerResource
{
public:
    ServerResource() = default;
    ServerResource(xcb_connection_t* c, std::uint32_t id) : c_(c), id_(id) {}
    ~ServerResource() { reset(); }
    ServerResource(ServerResource&& other) noexcept : c_(other.c_), id_(std::exchange(other.id_, 0))
    {
    }
    ServerResource& operator=(ServerResource&& other) noexcept
    {
        if (this != &other) {
            reset();
            c_ = other.c_;
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    std::uint32_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void reset()
    {
        if (id_ != 0 && c_ != nullptr && xcb_connection_has_error(c_) == 0)
            Free(c_, id_);
        id_ = 0;
    }

private:
    xcb_connection_t* c_ = nullptr;
    std::uint32_t id_ = 0;
};

inline void freePixmap(xcb_connection_t* c, std::uint32_t id)
{
    xcb_free_pixmap(c, id);
}
using Pixmap = ServerResource<freePixmap>;

} // namespace zevrin::X11
