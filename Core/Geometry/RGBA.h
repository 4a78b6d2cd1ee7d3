#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zevrin {

// An sRGB colour with components from 0 to 1. The type does not clamp; every producer keeps
// the components in range.
struct RGBA
{
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    constexpr RGBA() = default;
    constexpr RGBA(double red, double green, double blue, double alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    // 0xRRGGBB; the top byte is ignored.
    static constexpr RGBA hex(std::uint32_t rgb, double alpha)
    {
        return RGBA(double((rgb >> 16) & 0xFF) / 255.0, double((rgb >> 8) & 0xFF) / 255.0,
                    double(rgb & 0xFF) / 255.0, alpha);
    }
    constexpr RGBA withAlpha(double alpha) const { return RGBA(r, g, b, alpha); }

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

} // namespace zevrin

template <> struct std::hash<zevrin::RGBA>
{
    std::size_t operator()(const zevrin::RGBA& c) const noexcept
    {
        // +0.0 and -0.0 compare equal, so they must hash alike.
        auto h = [](double v) { return std::hash<double>{}(v == 0 ? 0.0 : v); };
        std::size_t seed = h(c.r);
        for (double v : {c.g, c.b, c.a})
            seed ^= h(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
