#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <utility>

namespace trv {

// One normalized value per parameter, indexed by slot (the parameter table's order). load and
// store read and write a slot whole with relaxed atomic access, so one copy can be shared
// between the audio and the main thread; operator[] is for a copy no other thread sees.
struct RuntimeValues {
    std::array<double, kParameterCount> slots;

    double load(std::size_t slot) const {
        double value;
        __atomic_load(&slots[slot], &value, __ATOMIC_RELAXED);
        return value;
    }
    void store(std::size_t slot, double value) {
        __atomic_store(&slots[slot], &value, __ATOMIC_RELAXED);
    }
    // Whole-record copy, slot by slot, each slot read atomically.
    void assign(const RuntimeValues& other) {
        for (std::size_t slot = 0; slot < kParameterCount; ++slot)
            store(slot, other.load(slot));
    }

    constexpr double& operator[](Parameter p) { return slots[*slotOf(idOf(p))]; }
    constexpr double operator[](Parameter p) const { return slots[*slotOf(idOf(p))]; }
};

namespace detail {
template <std::size_t... Slot>
constexpr RuntimeValues runtimeDefaults(std::index_sequence<Slot...>) {
    return {{kParameterTable[Slot].runtimeDefault...}};
}
} // namespace detail

// The values a new instance starts with, and the editor's reset values.
constexpr RuntimeValues kRuntimeDefaults =
    detail::runtimeDefaults(std::make_index_sequence<kParameterCount>{});

} // namespace trv
