#pragma once

#include <cstdint>

namespace trv::vst3 {

// Meter mode codes of a reading; the first three are the processor's meterMode() values.
constexpr std::int32_t kMeterModeIn = 0;
constexpr std::int32_t kMeterModeGainReduction = 1;
constexpr std::int32_t kMeterModeOut = 2;
constexpr std::int32_t kMeterModeNone = -1;

// One meter reading as the audio thread publishes it after a block.
struct MeterReading {
    double valueDb = 0.0; // level in dBFS (In, Out) or reduction in dB
    std::int32_t modeCode = kMeterModeNone;
    std::int64_t timeMs = 0; // steady clock, milliseconds; 0: never written
};

} // namespace trv::vst3
