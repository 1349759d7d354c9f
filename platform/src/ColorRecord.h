/*
 * Plain records for colours and gradients, four doubles per colour with alpha last; a new Color is
 * opaque black.
 */
#pragma once

#include "zel/platform/Color.h"
#include "zel/platform/Gradient.h"

#include <vector>

namespace zel::platform {

struct ColorSpace {};

struct Color {
    double rgba[4] = {0, 0, 0, 1};
};

struct GradientStop {
    double offset;
    double rgba[4];
};

struct Gradient {
    std::vector<GradientStop> stops;
};

} // namespace zel::platform
