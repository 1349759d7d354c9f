#pragma once

#include "HostHarness.h"
#include "RecordingHandler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// What the tests of the editor in a host's window read off the screen and the processor,
// whatever the window system.
namespace trv::vst3::test {

inline int red(std::uint32_t p) {
    return p >> 16 & 0xFF;
}
inline int green(std::uint32_t p) {
    return p >> 8 & 0xFF;
}
inline int blue(std::uint32_t p) {
    return p & 0xFF;
}
// A lit mode button is blue-green.
inline bool litCyan(std::uint32_t p) {
    return green(p) > red(p) + 25;
}
inline bool dark(std::uint32_t p) {
    return red(p) < 60 && green(p) < 60 && blue(p) < 60;
}

// The edits of a drag on GAIN, a wheel notch down on MIX and a click on LO-FI, as the host saw
// them, and the controller's values after them.
inline void expectGainMixAndLoFiEdits(const RecordingHandler& edits,
                                      Steinberg::Vst::IEditController* controller,
                                      double gainBefore) {
    EXPECT_EQ(edits.gestures(), "b0 p0 e0 b5 p5 e5 b3 p3 e3");
    const std::vector<double> gains = edits.performed(0);
    ASSERT_FALSE(gains.empty());
    EXPECT_TRUE(std::is_sorted(gains.begin(), gains.end()));
    EXPECT_GT(gains.back(), gainBefore);
    EXPECT_LE(gains.back(), 1.0);
    EXPECT_EQ(edits.performed(5), std::vector<double>{0.9});
    EXPECT_EQ(edits.performed(3), std::vector<double>{1.0});
    EXPECT_EQ(controller->getParamNormalized(0), gains.back());
    EXPECT_EQ(controller->getParamNormalized(5), 0.9);
    EXPECT_EQ(controller->getParamNormalized(3), 1.0);
}

// The processor has the editor's edits only once the host hands the performed values to a
// block, and then has them all.
inline void expectEditsReachTheProcessorThroughTheHost(trv::host::PluginInstance& plugin,
                                                       const RecordingHandler& edits, double rate,
                                                       Steinberg::int32 block) {
    const auto signal = testSignal<double>(2, block, rate);
    trv::Processor reference = referenceProcessor(rate);
    trv::Processor unedited = referenceProcessor(rate);
    Planar<double> output;
    ASSERT_EQ(runBlock(plugin, signal, output), Steinberg::kResultOk);
    EXPECT_EQ(output, processReference(reference, signal)) << "edits applied without the host";
    processReference(unedited, signal);

    for (const RecordingHandler::Call& edit : edits.calls)
        if (edit.what == "perform") {
            plugin.queueParameter(edit.id, edit.value);
            applyTo(reference, edit.id, edit.value);
        }
    ASSERT_EQ(runBlock(plugin, signal, output), Steinberg::kResultOk);
    EXPECT_EQ(output, processReference(reference, signal));
    EXPECT_NE(output, processReference(unedited, signal));
}

} // namespace trv::vst3::test
