// The meter hand-off: after every processed block the audio thread turns the processor's meter
// state into one reading in decibels, with its mode and a time stamp, for the editor to read.
#include "Component.h"

namespace trv::vst3 {

using namespace Steinberg;

void Component::publishMeter() {
    double value = processor.meterDecibels(); // not const: clang's __atomic_store wants double*
    const int32 code = processor.meterReadingMode();
    const std::int64_t time = meterClockMs();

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
