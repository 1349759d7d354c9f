#pragma once

#include "Processor.h"
#include "RuntimeValues.h"

#include <vector>

namespace trv::vst3::test {

// Forwards one parameter value to a bare processor the way the component does.
inline void applyTo(trv::Processor& processor, std::uint32_t id, double value) {
    if (id == kPresetId)
        return;
    if (id == kBypassId)
        processor.setBypass(value >= 0.5);
    else
        processor.setParameter(static_cast<trv::Parameter>(id), value);
}

// A processor brought to the state of a component after initialize and setupProcessing at
// `sampleRate`: constructed at 44100 Hz, every default but Module On applied, reset to the rate,
// and the same values applied again.
inline trv::Processor referenceProcessor(double sampleRate) {
    trv::Processor processor(44100.0);
    auto applyDefaults = [&] {
        for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
            if (kParameterIds[slot] != static_cast<std::uint32_t>(trv::Parameter::moduleOn))
                applyTo(processor, kParameterIds[slot], kRuntimeDefaults.load(slot));
        }
    };
    applyDefaults();
    processor.reset(sampleRate);
    applyDefaults();
    return processor;
}

// Planar audio, one vector per channel.
template <typename Sample> using Planar = std::vector<std::vector<Sample>>;

template <typename Sample>
Planar<Sample> processReference(trv::Processor& processor, const Planar<Sample>& input) {
    Planar<Sample> output(input.size(), std::vector<Sample>(input[0].size()));
    if (input.size() == 2)
        processor.processStereo(input[0].data(), input[1].data(), output[0].data(),
                                output[1].data(), input[0].size());
    else
        processor.processMono(input[0].data(), output[0].data(), input[0].size());
    return output;
}

} // namespace trv::vst3::test
