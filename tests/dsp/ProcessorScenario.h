#pragma once

#include "Processor.h"

#include <cmath>
#include <cstddef>

namespace trv {

// Settings shared by the benchmark and the instruction counter.
enum class ProcessorScenario { defaults, loFiOn, moduleOff, bypass };
constexpr int kScenarioCount = 4;

inline const char* scenarioName(ProcessorScenario s) {
    switch (s) {
    case ProcessorScenario::defaults:
        return "defaults";
    case ProcessorScenario::loFiOn:
        return "lofi-on";
    case ProcessorScenario::moduleOff:
        return "module-off";
    case ProcessorScenario::bypass:
        return "bypass";
    }
    return "?";
}

// A processor in the scenario with every fade run out, so that what is measured is the steady
// state.
inline Processor makeScenarioProcessor(ProcessorScenario s) {
    Processor p(48000.0);
    switch (s) {
    case ProcessorScenario::defaults:
        break;
    case ProcessorScenario::loFiOn:
        p.setParameter(Parameter::loFi, 1.0);
        break;
    case ProcessorScenario::moduleOff:
        p.setParameter(Parameter::moduleOn, 0.0);
        break;
    case ProcessorScenario::bypass:
        p.setBypass(true);
        break;
    }
    double l[256], r[256];
    for (int i = 0; i < 256; ++i) {
        l[i] = r[i] = 0.0;
    }
    for (int i = 0; i < 20; ++i) {
        p.processStereo(l, r, l, r, 256);
    }
    return p;
}

// Program material: a decaying tone with a transient every 4800 frames.
template <typename Sample> void fillScenarioInput(Sample* left, Sample* right, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i % 4800) / 48000.0;
        const double v =
            0.8 * std::exp(-t * 20.0) * std::sin(2.0 * M_PI * 220.0 * double(i) / 48000.0);
        left[i] = static_cast<Sample>(v);
        right[i] = static_cast<Sample>(-0.7 * v);
    }
}

} // namespace trv
