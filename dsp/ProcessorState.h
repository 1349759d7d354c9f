#pragma once

#include <cstdint>

namespace trv {

// A by-value snapshot of the processor's smoothers, gains, meters and fades.
struct ProcessorState {
    double sampleRate = 0.0;
    double inputGain = 0.0;
    double drive = 0.0;
    double mix = 0.0;
    double gainLeft = 0.0;
    double gainRight = 0.0;
    double levelMeter = 0.0;
    double reductionMeter = 0.0;
    std::int32_t loFiFade = 0;
    std::int32_t moduleFade = 0;
    bool loFiOn = false;
    bool moduleOn = false;
};

} // namespace trv
