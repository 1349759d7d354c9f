#pragma once

#include "Component.h"

#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include <cmath>
#include <vector>

namespace trv::vst3::test {

// A component created and driven directly, the way a host drives it: initialized, one bus pair
// of `channels`, set up for 64-bit blocks, with its own buffers and parameter changes.
class ComponentDriver {
public:
    static constexpr Steinberg::int32 kMaxBlock = 256;

    explicit ComponentDriver(Steinberg::int32 channels = 2, double sampleRate = 48000.0)
        : component(Steinberg::owned(new Component())), channels(channels) {
        using namespace Steinberg::Vst;
        component->initialize(nullptr);
        SpeakerArrangement arrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        component->setBusArrangements(&arrangement, 1, &arrangement, 1);
        ProcessSetup setup{kRealtime, kSample64, kMaxBlock, sampleRate};
        component->setupProcessing(setup);
        for (Steinberg::int32 c = 0; c < channels; ++c) {
            input[c].assign(kMaxBlock, 0.0);
            output[c].assign(kMaxBlock, 0.0);
            inputPointers[c] = input[c].data();
            outputPointers[c] = output[c].data();
        }
        inputBus.numChannels = outputBus.numChannels = channels;
        inputBus.channelBuffers64 = inputPointers;
        outputBus.channelBuffers64 = outputPointers;
        data.symbolicSampleSize = kSample64;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &changes;
    }
    ~ComponentDriver() { component->terminate(); }

    void queue(Steinberg::Vst::ParamID id, double value) {
        Steinberg::int32 index = 0;
        changes.addParameterData(id, index)->addPoint(0, value, index);
    }

    // One block of `frames` with the queued changes, which are then cleared; the input is a
    // 440 Hz sine of `amplitude` (0: silence) on every channel.
    Steinberg::tresult run(Steinberg::int32 frames, double amplitude = 0.5) {
        for (Steinberg::int32 c = 0; c < channels; ++c) {
            for (Steinberg::int32 i = 0; i < frames; ++i)
                input[c][i] = amplitude * std::sin(0.0575958653158 * (i + phase));
        }
        phase += frames;
        data.numSamples = frames;
        const Steinberg::tresult result = component->process(data);
        changes.clearQueue();
        return result;
    }

    Steinberg::IPtr<Component> component;
    Steinberg::Vst::ProcessData data;
    Steinberg::Vst::ParameterChanges changes{16};

private:
    Steinberg::int32 channels;
    long phase = 0;
    std::vector<double> input[2];
    std::vector<double> output[2];
    double* inputPointers[2] = {};
    double* outputPointers[2] = {};
    Steinberg::Vst::AudioBusBuffers inputBus;
    Steinberg::Vst::AudioBusBuffers outputBus;
};

} // namespace trv::vst3::test
