#pragma once

#include "MeterReading.h"

#include <cstdint>
#include <optional>

namespace trv::editor {

// A reading counts while it belongs to the shown mode, was written, and is at most 500 ms old.
bool readingIsCurrent(const std::optional<MeterReading>& reading, std::int32_t displayedMode,
                      std::int64_t nowMs);

// Where the needle stands, 0 (left) to 1 (right): Gain Reduction 0 to 20 dB linearly; In and
// Out piecewise through the marks -24, -12, 0, +4, +8, +12 dB, a fifth of the arc each.
double needleFraction(std::int32_t mode, double valueDb);

// The needle at fraction f of the arc meter's scale for a current reading; at its left end (at
// rest) without one.
double needleAngle(bool current, std::int32_t mode, double valueDb);

} // namespace trv::editor
