#pragma once

#include "zel/gdiplus/Color.h"

namespace zel::platform {
struct Context;
struct Path;
} // namespace zel::platform

namespace Gdiplus {

// What paints the inside of a path: fills, and strokes through their outline.
class Brush {
public:
    virtual ~Brush() = default;
    // Paints the inside of `path` (non-zero winding) on `context`.
    virtual void fill(zel::platform::Context* context, const zel::platform::Path* path) const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(Color color) : color_(color) {}
    Color GetColor() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    // Leaves the context's fill colour set to the brush colour.
    void fill(zel::platform::Context* context, const zel::platform::Path* path) const override;

private:
    Color color_;
};

} // namespace Gdiplus
