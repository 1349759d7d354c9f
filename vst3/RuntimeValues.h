#pragma once

#include "ParameterTable.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace trv::vst3 {

using trv::kPresetId;
constexpr std::uint32_t kBypassId = idOf(trv::Parameter::bypass);

constexpr std::size_t kSlotCount = kParameterCount;

// The parameter ID of each slot, in slot order; this order is also the parameter table's.
inline constexpr const std::array<std::uint32_t, kSlotCount>& kSlotIds = kParameterIds;

using trv::slotOf;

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

namespace detail {
template <std::size_t... Slot>
constexpr RuntimeValues runtimeDefaults(std::index_sequence<Slot...>) {
    return {kParameterTable[Slot].runtimeDefault...};
}
} // namespace detail

// The values a new component starts with, and the editor's reset values.
constexpr RuntimeValues kRuntimeDefaults =
    detail::runtimeDefaults(std::make_index_sequence<kSlotCount>{});

} // namespace trv::vst3
