#pragma once

#include "MeterReading.h"

#include <cstdint>
#include <optional>

namespace trv::vst3 {

// The meter mode the panel shows for Meter Mode's normalized value: 0 In below 0.25, 1 Gain
// Reduction below 0.75, 2 Out from there.
std::int32_t displayedMeterMode(double meterModeValue);

// A reading counts while it belongs to the shown mode, was written, and is at most 500 ms old.
bool readingIsCurrent(const std::optional<MeterReading>& reading, std::int32_t displayedMode,
                      std::int64_t nowMs);

// Where the needle stands, 0 (left) to 1 (right): Gain Reduction 0 to 20 dB linearly; In and
// Out piecewise through the marks -24, -12, 0, +4, +8, +12 dB, a fifth of the arc each.
double needleFraction(std::int32_t mode, double valueDb);

// 210 + 120 f degrees for a current reading; 210 (at rest) without one.
double needleAngle(bool current, std::int32_t mode, double valueDb);

// The steady clock in whole milliseconds, as the meter's writer stamps readings.
std::int64_t steadyNowMs();

} // namespace trv::vst3
