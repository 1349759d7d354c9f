#pragma once

#include "Component.h"

namespace trv::vst3 {

// What tests look at inside a component: the processor it drives, the values last applied to it
// and the meter hand-off's counter.
struct ComponentTestAccess {
    static const trv::Processor& processor(const Component& component) {
        return component.processor;
    }
    static double processorValue(const Component& component, std::size_t slot) {
        return component.processorValues.load(slot);
    }
    static std::atomic<std::uint64_t>& meterSequence(Component& component) {
        return component.meterSequence;
    }
    // Publishes a reading as the audio thread does after a block.
    static void publishMeter(Component& component, double valueDb, std::int32_t modeCode,
                             std::int64_t timeMs) {
        component.meterSequence.fetch_add(1);
        component.meterValueDb = valueDb;
        component.meterModeCode = modeCode;
        component.meterTimeMs = timeMs;
        component.meterSequence.fetch_add(1);
    }
};

} // namespace trv::vst3
