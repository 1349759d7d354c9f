#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace trv::vst3 {

// Parameter IDs that are not processor parameters; the others equal trv::Parameter values.
constexpr std::uint32_t kPresetId = 0x70727374; // 'prst'
constexpr std::uint32_t kBypassId = 0x62706173; // 'bpas'

constexpr std::size_t kSlotCount = 10;

// The parameter ID of each slot, in slot order; this order is also the parameter table's.
constexpr std::uint32_t kSlotIds[kSlotCount] = {kPresetId, kBypassId, 0, 1, 2, 3, 4, 5, 6, 7};

// Slot of a parameter ID, or nothing for an ID that is not one of the ten.
constexpr std::optional<std::size_t> slotOf(std::uint32_t id) {
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        if (kSlotIds[slot] == id)
            return slot;
    }
    return std::nullopt;
}

// A normalized value as it is stored: non-finite becomes 0, the rest is limited to [0, 1].
inline double clampStored(double value) {
    if (!std::isfinite(value))
        return 0.0;
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

// Ten normalized values, one slot per parameter. Every slot is read and written whole with
// relaxed atomic access, so a copy can be shared between the audio and the main thread.
struct RuntimeValues {
    double preset;
    double bypass;
    double gain;
    double body;
    double slay;
    double loFi;
    double moduleOn;
    double mix;
    double inputGain;
    double meterMode;

    double load(std::size_t slot) const {
        double value;
        __atomic_load(&(this->*kFields[slot]), &value, __ATOMIC_RELAXED);
        return value;
    }
    void store(std::size_t slot, double value) {
        __atomic_store(&(this->*kFields[slot]), &value, __ATOMIC_RELAXED);
    }
    // Whole-record copy, slot by slot, each slot read atomically.
    void assign(const RuntimeValues& other) {
        for (std::size_t slot = 0; slot < kSlotCount; ++slot)
            store(slot, other.load(slot));
    }

private:
    static constexpr double RuntimeValues::*kFields[kSlotCount] = {
        &RuntimeValues::preset,   &RuntimeValues::bypass, &RuntimeValues::gain,
        &RuntimeValues::body,     &RuntimeValues::slay,   &RuntimeValues::loFi,
        &RuntimeValues::moduleOn, &RuntimeValues::mix,    &RuntimeValues::inputGain,
        &RuntimeValues::meterMode};
};

// The values a new component starts with, and the editor's reset values.
constexpr RuntimeValues kRuntimeDefaults = {
    0.0,                // preset
    0.0,                // bypass
    0.7868361902876972, // gain: 27 dB of drive
    0.8250095620788229, // body: about -1.75 dB
    1.0,                // slay
    0.0,                // loFi
    1.0,                // moduleOn: on, although its registered default is off
    1.0,                // mix
    0.8,                // inputGain: 0 dB
    0.5,                // meterMode: gain reduction
};

} // namespace trv::vst3
