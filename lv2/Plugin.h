#pragma once

#include "Ports.h"

#include "Processor.h"
#include "RuntimeValues.h"

#include <array>
#include <cstdint>

namespace trv::lv2 {

// One instance of the stereo or the mono plug-in: the signal path fed as the VST3 component
// feeds it. Made at 44100 Hz with the values every instance starts with, all but Module On
// applied (so no crossfade starts), and reset to the host's rate on activation, where the
// values are applied again the same way. Each run first applies the control ports whose value
// changed since the last one, as the VST3 component applies a block's parameter changes, then
// processes the block and publishes the meter reading. run() allocates nothing and locks
// nothing.
class Plugin {
public:
    Plugin(double sampleRate, int channels);

    void connect(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);

private:
    // Stores a normalized value as the one last applied and forwards it to the processor.
    void apply(std::size_t slot, double value);
    void applyAll(bool includeModuleOn);

    Processor processor;
    double sampleRate;
    int channels;
    RuntimeValues applied = kRuntimeDefaults;
    std::array<float, kControlInputCount> seen{};
    std::array<const float*, kControlInputCount> controls{};
    float* meter = nullptr;
    float* meterMode = nullptr;
    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
};

} // namespace trv::lv2
