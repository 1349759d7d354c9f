#pragma once

#include "PluginInstance.h"
#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace trv::vst3::test {

// The bundle built in this tree, loaded exactly as a host loads it.
inline std::unique_ptr<trv::host::PluginInstance> loadBundle() {
    std::string error;
    auto plugin = trv::host::PluginInstance::load(ZTV_TEST_BUNDLE, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

// The bundle loaded and started with one bus pair of `channels`; null (and a test failure) when
// either step fails.
inline std::unique_ptr<trv::host::PluginInstance> startBundle(int channels,
                                                              Steinberg::int32 sampleSize,
                                                              Steinberg::int32 block,
                                                              double sampleRate = 48000.0) {
    auto plugin = loadBundle();
    std::string error;
    if (plugin && !plugin->start(sampleRate, block, sampleSize, channels, error)) {
        ADD_FAILURE() << error;
        plugin.reset();
    }
    return plugin;
}

// Material that keeps the limiter and the saturator busy: a tone with bursts, different per
// channel.
template <typename Sample>
Planar<Sample> testSignal(int channels, int frames, double sampleRate = 48000.0) {
    Planar<Sample> signal(static_cast<std::size_t>(channels),
                          std::vector<Sample>(static_cast<std::size_t>(frames)));
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < frames; ++i) {
            const double t = i / sampleRate;
            const double burst = (i / 64) % 3 == 0 ? 0.9 : 0.05;
            signal[c][i] = static_cast<Sample>(burst * std::sin(6.283185307179586 * 220.0 * t + c));
        }
    }
    return signal;
}

// Copies `input` into the started plug-in's input buffers, runs one block with the queued
// changes and returns the result and the output.
template <typename Sample>
Steinberg::tresult runBlock(trv::host::PluginInstance& plugin, const Planar<Sample>& input,
                            Planar<Sample>& output) {
    auto& data = plugin.processData;
    const auto frames = static_cast<Steinberg::int32>(input[0].size());
    for (std::size_t c = 0; c < input.size(); ++c) {
        Sample* in = nullptr;
        if constexpr (sizeof(Sample) == 8)
            in = data.inputs[0].channelBuffers64[c];
        else
            in = data.inputs[0].channelBuffers32[c];
        std::copy(input[c].begin(), input[c].end(), in);
    }
    const Steinberg::tresult result = plugin.processBlock(frames);
    output.assign(input.size(), std::vector<Sample>(input[0].size()));
    for (std::size_t c = 0; c < input.size(); ++c) {
        const Sample* out = nullptr;
        if constexpr (sizeof(Sample) == 8)
            out = data.outputs[0].channelBuffers64[c];
        else
            out = data.outputs[0].channelBuffers32[c];
        std::copy(out, out + frames, output[c].begin());
    }
    return result;
}

} // namespace trv::vst3::test
