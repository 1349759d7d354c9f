#pragma once

#include <cstdint>

namespace trv {

// Identifiers accepted by Processor::setParameter; the values equal the plug-in's parameter IDs.
enum class Parameter : std::uint32_t {
    gain = 0,
    body = 1,
    slay = 2,
    loFi = 3,
    moduleOn = 4,
    mix = 5,
    inputGain = 6,
    meterMode = 7,
    bypass = 0x62706173, // 'bpas'
};

// The last applied control values, normalized to 0..1 (except the bypass flag).
struct Parameters {
    double gain = 0.7868361902876972; // detent: exactly 22.3872 linear drive
    double body = 0.8250095620788229; // detent: exactly 0.8175320379 linear shelf gain
    double slay = 1.0;
    double loFi = 0.0;
    double moduleOn = 1.0;
    double mix = 1.0;
    double inputGain = 0.8; // 0 dB
    double meterMode = 0.5; // gain reduction
    bool bypass = false;
};

} // namespace trv
