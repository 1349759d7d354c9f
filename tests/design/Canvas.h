#pragma once

#include "Pixels.h"
#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kPi = 3.14159265358979323846;

// A transparent y-down bitmap with a Graphics on it, as the editor prepares its buffer.
class Canvas {
public:
    Canvas(int width, int height)
        : width(width), height(height), owner{topDownBitmap(width, height)}, g(owner.context) {}

    Rgba at(int x, int y) const { return pixelAt(owner.context, x, y); }
    // The pixel holding the point (x, y).
    Rgba atPoint(double x, double y) const {
        return at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    }
    // The highest alpha among the pixels within one pixel of the point.
    int alphaAround(double x, double y) const {
        const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
        int alpha = 0;
        for (int py = std::max(cy - 1, 0); py <= std::min(cy + 1, height - 1); ++py)
            for (int px = std::max(cx - 1, 0); px <= std::min(cx + 1, width - 1); ++px)
                alpha = std::max(alpha, at(px, py).a);
        return alpha;
    }
    bool blank() const {
        const auto* row = static_cast<const std::uint8_t*>(zel::platform::bitmapData(context()));
        for (int y = 0; y < height; ++y, row += zel::platform::bitmapBytesPerRow(context()))
            for (int i = 0; i < width * 4; ++i)
                if (row[i])
                    return false;
        return true;
    }
    zel::platform::Context* context() const { return owner.context; }

    const int width;
    const int height;

private:
    struct Owner {
        zel::platform::Context* context;
        ~Owner() { zel::platform::release(context); }
    };
    Owner owner; // outlives g, whose destructor still restores on the context

public:
    Gdiplus::Graphics g;
};

// The columns and rows holding pixels with alpha above `threshold` inside a region;
// left is -1 when there are none.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool any() const { return left >= 0; }
};

inline Ink inkIn(const Canvas& c, int x0, int y0, int x1, int y1, int threshold = 0) {
    Ink ink;
    for (int y = std::max(y0, 0); y < std::min(y1, c.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, c.width); ++x)
            if (c.at(x, y).a > threshold) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
            }
    return ink;
}

// Every pixel of two canvases of one size equal, else where they first differ.
inline ::testing::AssertionResult sameImage(const Canvas& a, const Canvas& b) {
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y)) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, first at (" << firstX << ", " << firstY
           << "): " << a.at(firstX, firstY) << " against " << b.at(firstX, firstY);
}

// What a drawing must hand back as it found it: transform, clip and save depth.
struct GraphicsSnapshot {
    zel::platform::Transform ctm;
    zel::platform::Rect clip;
    unsigned depth;
};

inline GraphicsSnapshot snapshot(const Gdiplus::Graphics& g) {
    return {zel::platform::getCTM(g.context), zel::platform::clipBoundingBox(g.context),
            g.saveDepth};
}

inline ::testing::AssertionResult sameState(const GraphicsSnapshot& a, const GraphicsSnapshot& b) {
    const auto& t = a.ctm;
    const auto& u = b.ctm;
    if (t.a != u.a || t.b != u.b || t.c != u.c || t.d != u.d || t.tx != u.tx || t.ty != u.ty)
        return ::testing::AssertionFailure()
               << "transform (" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx
               << ", " << t.ty << ") became (" << u.a << ", " << u.b << ", " << u.c << ", " << u.d
               << ", " << u.tx << ", " << u.ty << ")";
    const auto& c = a.clip;
    const auto& d = b.clip;
    if (c.origin.x != d.origin.x || c.origin.y != d.origin.y || c.size.width != d.size.width ||
        c.size.height != d.size.height)
        return ::testing::AssertionFailure()
               << "clip (" << c.origin.x << ", " << c.origin.y << ", " << c.size.width << ", "
               << c.size.height << ") became (" << d.origin.x << ", " << d.origin.y << ", "
               << d.size.width << ", " << d.size.height << ")";
    if (a.depth != b.depth)
        return ::testing::AssertionFailure() << "save depth " << a.depth << " became " << b.depth;
    return ::testing::AssertionSuccess();
}

// The bundled faces of this build, before the first font is made.
class DesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { zel::platform::setBundledFontFolder(ZTV_TEST_FONTS_DIR); }
};
