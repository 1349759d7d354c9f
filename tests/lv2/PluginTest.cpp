// The bundle's DSP binary in a lilv host, in this process: every block split gives the bits of a
// processor fed as the VST3 component feeds it, with the port values read as the VST3 plug-in
// reads typed text.
#include "LilvInstance.h"
#include "LilvPlugin.h"

#include "PluginUris.h"
#include "Ports.h"
#include "ReferenceProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace trv::lv2::test {
namespace {

using trv::vst3::test::applyTo;
using trv::vst3::test::referenceProcessor;

constexpr double kRate = 48000.0;
constexpr std::size_t kFrames = 9000; // past both fades

std::uint32_t portOf(trv::Parameter p) {
    std::uint32_t port = 0;
    EXPECT_TRUE(controlPortOf(idOf(p), port));
    return port;
}

// Transients over a tone, loud then quiet, deterministic.
std::vector<std::vector<float>> testSignal(int channels) {
    std::vector<std::vector<float>> signal(channels, std::vector<float>(kFrames));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double burst =
            (i % 2400) < 300 ? (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) : 0.0;
        const double level = i < kFrames / 2 ? 0.9 : 0.05;
        for (int c = 0; c < channels; ++c)
            signal[c][i] =
                static_cast<float>(level * (0.5 * std::sin(0.05 * i * (c + 1)) + 0.5 * burst));
    }
    return signal;
}

struct Setting {
    trv::Parameter parameter;
    float portValue;
};

// The reference: the component's start, then the settings as the first block's changes.
trv::Processor referenceWith(const std::vector<Setting>& settings) {
    trv::Processor processor = referenceProcessor(kRate);
    for (const Setting& s : settings)
        applyTo(processor, idOf(s.parameter), normalizedOf(portOf(s.parameter), s.portValue));
    return processor;
}

std::vector<std::vector<float>> processWith(trv::Processor& processor,
                                            const std::vector<std::vector<float>>& in) {
    std::vector<std::vector<float>> out = in;
    if (in.size() == 2)
        processor.processStereo(in[0].data(), in[1].data(), out[0].data(), out[1].data(),
                                in[0].size());
    else
        processor.processMono(in[0].data(), out[0].data(), in[0].size());
    return out;
}

bool sameBits(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() ||
            std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
            return false;
    return true;
}

using trv::Parameter;

TEST(Lv2Ports, ValuesAreReadAsTheVst3PluginReadsTypedText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Parameter parameter;
        float value;
        double normalized;
    } cases[] = {
        {Parameter::gain, 12.0f, trv::Processor::gainNormalized(12.0)},
        {Parameter::gain, 36.0f, 1.0},
        {Parameter::gain, 0.0f, 0.0},
        {Parameter::gain, -3.0f, 0.0},
        {Parameter::gain, nan, 0.0},
        {Parameter::body, -5.0f, 0.5},
        {Parameter::body, 3.0f, 1.0},
        {Parameter::slay, 25.0f, 0.25},
        {Parameter::mix, 75.0f, 0.75},
        {Parameter::mix, inf, 0.0},
        {Parameter::inputGain, -6.0f, 0.75},
        {Parameter::inputGain, -120.0f, 0.0},
        {Parameter::loFi, 1.0f, 1.0},
        {Parameter::moduleOn, 0.0f, 0.0},
        {Parameter::meterMode, 0.0f, 0.0},
        {Parameter::meterMode, 2.0f, 1.0},
        // enabled is Bypass turned round
        {Parameter::bypass, 0.0f, 1.0},
        {Parameter::bypass, 1.0f, 0.0},
        {Parameter::bypass, nan, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << idOf(c.parameter) << " at " << c.value);
        EXPECT_EQ(normalizedOf(portOf(c.parameter), c.value), c.normalized);
    }
    // Every default is the value the effect starts with, the detents of Gain and Body included,
    // and each value shown is read back as itself to float precision.
    for (std::uint32_t port = 0; port < kControlInputCount; ++port) {
        SCOPED_TRACE(port);
        const ParameterRow& row = kParameterTable[kControlSlots[port]];
        EXPECT_EQ(normalizedOf(port, defaultPortValue(port)), row.runtimeDefault);
        for (double x : {0.0, 0.3, 1.0}) {
            if (row.stepCount == 0 || x != 0.3) {
                EXPECT_NEAR(normalizedOf(port, portValueOf(port, x)), x, 1e-6) << x;
            }
        }
    }
    EXPECT_EQ(defaultPortValue(portOf(Parameter::moduleOn)), 1.0f);
    EXPECT_EQ(defaultPortValue(portOf(Parameter::bypass)), 1.0f);
}

// Generic host controls show every default as a user reads it, and a port left at its default
// still starts the effect exactly where the VST3 plug-in starts; the editor's reset writes it.
TEST(Lv2Ports, DefaultsReadAsAUserReadsThemAndStartWhereTheVst3PluginStarts) {
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    const LilvPlugin* plugin = bundle.plugin(kStereoUri);
    ASSERT_TRUE(plugin);
    const struct {
        Parameter parameter;
        float shown;
    } cases[] = {
        {Parameter::bypass, 1.0f}, {Parameter::gain, 27.0f},     {Parameter::body, -1.75f},
        {Parameter::slay, 100.0f}, {Parameter::loFi, 0.0f},      {Parameter::moduleOn, 1.0f},
        {Parameter::mix, 100.0f},  {Parameter::inputGain, 0.0f}, {Parameter::meterMode, 1.0f},
    };
    ASSERT_EQ(std::size(cases), kControlInputCount);
    std::vector<float> described(lilv_plugin_get_num_ports(plugin));
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, described.data());
    for (const auto& c : cases) {
        const std::uint32_t port = portOf(c.parameter);
        SCOPED_TRACE(port);
        EXPECT_EQ(described[port], c.shown);
        EXPECT_EQ(defaultPortValue(port), c.shown);
        const double start = kRuntimeDefaults.load(*slotOf(idOf(c.parameter)));
        EXPECT_EQ(normalizedOf(port, c.shown), start);
        EXPECT_EQ(portValueOf(port, start), c.shown);
    }
    // Next to the default, a value is read as any other: 27.01 dB is not the start.
    EXPECT_NE(normalizedOf(portOf(Parameter::gain), 27.01f), kRuntimeDefaults[Parameter::gain]);
}

class Lv2Plugin : public ::testing::TestWithParam<int> {
protected:
    const LilvPlugin* plugin() const {
        return bundle.plugin(GetParam() == 2 ? kStereoUri : kMonoUri);
    }
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
};

TEST_P(Lv2Plugin, EveryBlockSplitGivesTheBitsOfTheProcessorFedAsTheVst3ComponentFeedsIt) {
    const int channels = GetParam();
    ASSERT_TRUE(plugin());
    const auto signal = testSignal(channels);
    const std::vector<std::vector<Setting>> table = {
        {},
        {{Parameter::gain, 12.0f}},
        {{Parameter::body, -5.0f}, {Parameter::slay, 50.0f}},
        {{Parameter::loFi, 1.0f}},
        {{Parameter::moduleOn, 0.0f}},
        {{Parameter::mix, 75.0f}, {Parameter::inputGain, -6.0f}},
        {{Parameter::meterMode, 0.0f}},
        {{Parameter::meterMode, 2.0f}, {Parameter::gain, 33.5f}},
        {{Parameter::bypass, 0.0f}},
    };
    const std::vector<std::vector<std::size_t>> splits = {{512}, {1}, {7, 300, 1, 64}};
    for (std::size_t row = 0; row < table.size(); ++row) {
        trv::Processor reference = referenceWith(table[row]);
        const auto expected = processWith(reference, signal);
        for (const auto& split : splits) {
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "row " << row << ", first block " << split[0]
                                                  << (inPlace ? ", in place" : ""));
                Instance instance(plugin(), channels, kRate);
                ASSERT_TRUE(instance.instance);
                for (const Setting& s : table[row])
                    instance.controls[portOf(s.parameter)] = s.portValue;
                EXPECT_TRUE(sameBits(instance.run(signal, split, inPlace), expected));
                EXPECT_EQ(instance.meter, static_cast<float>(reference.meterDecibels()));
                EXPECT_EQ(instance.meterMode, static_cast<float>(reference.meterReadingMode()));
            }
        }
    }
}

// A change reaches the engine at the start of the next block, as a VST3 block's last change
// does; a port written again with the same value changes nothing (Module On starts no fade).
TEST_P(Lv2Plugin, ChangesApplyAtTheNextBlockOnlyWhenTheValueChanged) {
    const int channels = GetParam();
    ASSERT_TRUE(plugin());
    const auto signal = testSignal(channels);
    const std::size_t half = kFrames / 2;
    const auto part = [&](std::size_t from, std::size_t to) {
        std::vector<std::vector<float>> p(channels);
        for (int c = 0; c < channels; ++c)
            p[c].assign(signal[c].begin() + from, signal[c].begin() + to);
        return p;
    };
    Instance instance(plugin(), channels, kRate);
    ASSERT_TRUE(instance.instance);
    trv::Processor reference = referenceWith({});
    EXPECT_TRUE(
        sameBits(instance.run(part(0, half), {256}), processWith(reference, part(0, half))));
    instance.controls[portOf(Parameter::moduleOn)] = 0.0f;
    instance.controls[portOf(Parameter::gain)] = 20.0f;
    instance.controls[portOf(Parameter::mix)] = 100.0f; // its default: not applied again
    applyTo(reference, idOf(Parameter::moduleOn), 0.0);
    applyTo(reference, idOf(Parameter::gain), trv::Processor::gainNormalized(20.0));
    EXPECT_TRUE(sameBits(instance.run(part(half, kFrames), {256}),
                         processWith(reference, part(half, kFrames))));
}

// Activation after deactivation starts the engine again at the host's rate with the values it
// has, as the component's setupProcessing does: reset, then every value but Module On applied
// again (the drive keeps its level, and no crossfade starts).
TEST_P(Lv2Plugin, ReactivationStartsOverWithTheCurrentValues) {
    const int channels = GetParam();
    ASSERT_TRUE(plugin());
    const auto signal = testSignal(channels);
    Instance instance(plugin(), channels, kRate);
    ASSERT_TRUE(instance.instance);
    instance.controls[portOf(Parameter::body)] = -8.0f;
    instance.run(signal, {512});
    lilv_instance_deactivate(instance.instance);
    lilv_instance_activate(instance.instance);
    trv::Processor reference = referenceWith({{Parameter::body, -8.0f}});
    processWith(reference, signal);
    reference.reset(kRate);
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        const std::uint32_t id = kParameterTable[slot].id;
        if (id == idOf(Parameter::moduleOn))
            continue;
        applyTo(reference, id,
                id == idOf(Parameter::body) ? normalizedOf(portOf(Parameter::body), -8.0f)
                                            : kParameterTable[slot].runtimeDefault);
    }
    EXPECT_TRUE(sameBits(instance.run(signal, {512}), processWith(reference, signal)));
}

INSTANTIATE_TEST_SUITE_P(Channels, Lv2Plugin, ::testing::Values(2, 1),
                         [](const auto& info) { return info.param == 2 ? "Stereo" : "Mono"; });

} // namespace
} // namespace trv::lv2::test
