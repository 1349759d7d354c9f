#pragma once

#include <cstdint>

namespace trv {

// Meter mode codes: what the meter shows, and what a published reading belongs to.
constexpr std::int32_t kMeterModeIn = 0;
constexpr std::int32_t kMeterModeGainReduction = 1;
constexpr std::int32_t kMeterModeOut = 2;
constexpr std::int32_t kMeterModeNone = -1; // a reading of no mode (the level while bypassed)

// The mode of Meter Mode's normalized value: In below 0.25, Gain Reduction below 0.75, Out from
// there (NaN reads as Out).
constexpr std::int32_t meterModeOf(double normalized) {
    return normalized < 0.25 ? kMeterModeIn
                             : (normalized < 0.75 ? kMeterModeGainReduction : kMeterModeOut);
}

} // namespace trv
