#pragma once
// Which window something belongs to. X reuses window ids: a program that quits frees its id
// range and the next program to connect gets the same range, so its first window often has the
// id a dead window had. A window is therefore known by its id together with a serial number
// that the window list hands out the first time it sees the id and drops when the window is
// destroyed; an id that comes back later gets a new serial and compares unequal to every
// identity handed out before. Ink anchored to a window that closed never shows up on another
// window that happens to reuse its id.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zevrin {

struct WindowIdentity
{
    std::uint32_t id = 0;
    std::uint64_t serial = 0; // 0 never names a window

    friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;
    friend auto operator<=>(const WindowIdentity&, const WindowIdentity&) = default;

    bool isNone() const { return id == 0 && serial == 0; }
};

} // namespace zevrin

template <> struct std::hash<zevrin::WindowIdentity>
{
    std::size_t operator()(const zevrin::WindowIdentity& w) const noexcept
    {
        return std::hash<std::uint64_t>()(w.serial * 0x9E3779B97F4A7C15ull ^ w.id);
    }
};
