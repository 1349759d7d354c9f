#pragma once

#include "ParameterTable.h"

#include <cstddef>
#include <cstdint>

namespace trv {

class Processor;

// Sends one stored normalized value to the processor by parameter ID: Bypass to setBypass (on
// from 0.5), the engine's parameters to setParameter, Preset and IDs outside the table nowhere.
void forwardToProcessor(Processor& processor, std::uint32_t id, double value);

// Calls apply(slot) for every slot in slot order, Module On only when `includeModuleOn`: a new
// or reset instance re-applies every value but Module On, so that no crossfade starts; a
// restored state applies all of them.
template <typename Apply> void forEachSlotToApply(bool includeModuleOn, Apply&& apply) {
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        if (kParameterIds[slot] == idOf(Parameter::moduleOn) && !includeModuleOn)
            continue;
        apply(slot);
    }
}

} // namespace trv
