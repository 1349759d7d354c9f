/*
 * Turns drag steps into control values, carrying the unsnapped sum from one step to the next.
 */
#include "zel/design/ManualDetent.h"

#include <algorithm>
#include <cmath>

namespace zel::design {

double ManualDetent::snap(double value) {
    return std::round(10.0 * std::max(value, 0.0)) / 10.0;
}

double ManualDetent::clamp(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

double ManualDetent::drag(double current, double delta, bool fine) {
    double c = clamp(current);
    if (delta == 0 || !std::isfinite(delta))
        return c;
    // Locked with both stored values at 0.5, three drags of 4 make rawValue 0.52, 0.54, 0.56 and
    // return 0.5, 0.5, 0.6; restarting from the snapped 0.5 would never leave it.
    if (locked && c == lastValue)
        c = rawValue; // nobody moved the control since the last step
    rawValue = clamp(c + delta * (fine ? 0.0005 : 0.005));
    lastValue = locked ? snap(rawValue) : rawValue;
    return lastValue;
}

} // namespace zel::design
