#pragma once

#include <cstdint>

namespace zel::platform {
struct Color;
}

namespace Gdiplus {

// 8-bit channels, written (alpha, red, green, blue); opaque black by default.
struct Color {
    std::uint8_t alpha = 255;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    Color() = default;
    Color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : alpha(a), red(r), green(g), blue(b) {}
    Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b) {}

    std::uint8_t GetA() const { return alpha; }
    std::uint8_t GetR() const { return red; }
    std::uint8_t GetG() const { return green; }
    std::uint8_t GetB() const { return blue; }
    bool operator==(const Color& o) const {
        return alpha == o.alpha && red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

// A new platform colour in device RGB (red, green, blue, alpha, each / 255, not
// premultiplied); the caller releases it.
zel::platform::Color* createPlatformColor(Color color);

} // namespace Gdiplus
