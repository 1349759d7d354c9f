// The meter hand-off: after every processed block the audio thread turns the processor's meter
// state into one reading in decibels, with its mode and a time stamp, for the editor to read.
#include "Component.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace trv::vst3 {

using namespace Steinberg;

namespace {

constexpr double kLevelFloor = 0.000001; // -120 dB

std::int64_t steadyMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 1000000);
}

} // namespace

void Component::publishMeter() {
    const std::uint32_t mode = processor.meterMode();
    const double level = processor.state().levelMeter;
    const double needle = processor.meterNeedle();
    const bool bypassed = processorValues.load(*slotOf(kBypassId)) >= 0.5;
    const bool moduleOn =
        processorValues.load(*slotOf(static_cast<std::uint32_t>(trv::Parameter::moduleOn))) >= 0.5;

    double value = 0.0;
    int32 code = static_cast<int32>(mode);
    if (mode == kMeterModeGainReduction) {
        if (!bypassed && moduleOn && std::isfinite(needle))
            value = 20.0 * std::max(needle, 0.0);
    } else {
        // The level is shown in bypass too, but as a reading of no mode.
        value = 20.0 * std::log10(std::max(level, kLevelFloor));
        if (bypassed)
            code = kMeterModeNone;
    }
    const std::int64_t time = steadyMilliseconds();

    sequence::beginWrite(meterSequence);
    __atomic_store(&meterValueDb, &value, __ATOMIC_RELAXED);
    __atomic_store_n(&meterModeCode, code, __ATOMIC_RELAXED);
    __atomic_store_n(&meterTimeMs, time, __ATOMIC_RELAXED);
    sequence::endWrite(meterSequence);
}

std::optional<MeterReading> Component::readMeter() const {
    for (int attempt = 0; attempt < 3; ++attempt) {
        MeterReading copy;
        std::uint64_t version = 0;
        const bool whole = sequence::tryRead(
            meterSequence,
            [&] {
                copy.modeCode = __atomic_load_n(&meterModeCode, __ATOMIC_RELAXED);
                copy.timeMs = __atomic_load_n(&meterTimeMs, __ATOMIC_RELAXED);
                __atomic_load(&meterValueDb, &copy.valueDb, __ATOMIC_RELAXED);
            },
            version);
        if (whole)
            return copy;
    }
    return std::nullopt;
}

} // namespace trv::vst3
