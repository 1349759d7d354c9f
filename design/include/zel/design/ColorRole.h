#pragma once

namespace zel::design::win {

// The accent of a button or knob. Each drawing maps the role to its own shades; a value
// outside 0 to 4 draws as cyan, and knobs draw red and green as cyan too.
enum class ColorRole : int {
    cyan = 0,
    amber = 1,
    magenta = 2,
    red = 3,
    green = 4,
};

} // namespace zel::design::win
