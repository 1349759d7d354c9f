#pragma once

#include "zel/platform/Path.h"

#include <vector>

namespace zel::platform {

// The stroke of `elements` with `style`, all mapped through `toPath` into the path's space.
struct StrokeOutline {
    std::vector<PathElement> elements;
    StrokeStyle style;
    Transform toPath;
};

struct Path {
    std::vector<PathElement> elements;
    std::vector<StrokeOutline> outlines;
    Point subpathStart;
    bool hasCurrentPoint = false;
};

} // namespace zel::platform
