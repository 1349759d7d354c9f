#pragma once

#include "MeterMode.h"

#include <chrono>
#include <cstdint>

namespace trv {

// One meter reading as the audio thread publishes it after a block.
struct MeterReading {
    double valueDb = 0.0; // level in dBFS (In, Out) or reduction in dB
    std::int32_t modeCode = kMeterModeNone;
    std::int64_t timeMs = 0; // meterClockMs(); 0: never written
};

// The clock readings are stamped with and judged by: the steady clock in whole milliseconds.
inline std::int64_t meterClockMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000000);
}

} // namespace trv
