#pragma once

#include <cstdint>

namespace zel::design {

// Drag and wheel state of a control with manual detents: while locked, values snap to the
// 0.1 grid (11 positions, 0.0 to 1.0) and slow drags still add up through the unsnapped value.
struct ManualDetent {
    bool locked = true;
    double rawValue = 0;             // the drag's running value before snapping
    double lastValue = 0;            // the value last produced or stored
    std::int32_t wheelRemainder = 0; // wheel delta not yet turned into steps, 1/120 notch

    // The new value after moving `delta` base units (up is positive): 0.005 per unit, 0.0005
    // when fine. A zero or non-finite delta returns the clamped current value and changes
    // nothing. Locked, a value nobody changed since the last step continues from rawValue.
    double drag(double current, double delta, bool fine);

    // round(10 max(v, 0)) / 10, halves away from zero.
    static double snap(double value);
    // Limited to [0, 1]; not finite gives 0.
    static double clamp(double value);
};

} // namespace zel::design
