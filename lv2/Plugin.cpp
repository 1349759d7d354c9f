/*
 * Connects the host's ports to the processor. connect() only stores pointers, and run() reads and
 * writes through them. `seen` holds the last raw value of each control port, to detect changes,
 * and `applied` the normalized value of each slot, so that activate() can replay the current
 * settings after a reset.
 */
#include "Plugin.h"

#include "ParameterDispatch.h"

namespace trv::lv2 {

namespace {

constexpr double kConstructionRate = 44100.0;

} // namespace

Plugin::Plugin(double rate, int channelCount)
    : processor(kConstructionRate), sampleRate(rate), channels(channelCount) {
    // A port whose first value is its default thus counts as unchanged, and the first run does not
    // apply it again.
    for (std::uint32_t port = 0; port < kControlInputCount; ++port)
        seen[port] = defaultPortValue(port);
    applyAll(false);
}

void Plugin::connect(std::uint32_t port, void* data) {
    if (port < kControlInputCount) {
        controls[port] = static_cast<const float*>(data);
    } else if (port == kMeterPort) {
        meter = static_cast<float*>(data);
    } else if (port == kMeterModePort) {
        meterMode = static_cast<float*>(data);
    } else {
        // Audio indices 0 and 1 are the stereo inputs and 2 and 3 the outputs; in mono 0 is the
        // input and 1 the output. Higher ones are ignored.
        const std::uint32_t audio = port - kFirstAudioPort;
        if (audio < static_cast<std::uint32_t>(channels))
            inputs[audio] = static_cast<const float*>(data);
        else if (audio < static_cast<std::uint32_t>(2 * channels))
            outputs[audio - channels] = static_cast<float*>(data);
    }
}

void Plugin::activate() {
    processor.reset(sampleRate);
    applyAll(false);
}

void Plugin::apply(std::size_t slot, double value) {
    applied.slots[slot] = value;
    forwardToProcessor(processor, kParameterIds[slot], value);
}

void Plugin::applyAll(bool includeModuleOn) {
    forEachSlotToApply(includeModuleOn,
                       [&](std::size_t slot) { apply(slot, applied.slots[slot]); });
}

void Plugin::run(std::uint32_t frames) {
    for (std::uint32_t port = 0; port < kControlInputCount; ++port) {
        // A port that is not connected keeps the value applied last.
        if (!controls[port] || sameBits(*controls[port], seen[port]))
            continue;
        seen[port] = *controls[port];
        apply(kControlSlots[port], normalizedOf(port, seen[port]));
    }
    // Control changes are already applied by now, so a run without frames or with an audio port
    // missing still takes them in, but leaves the meter ports as they were.
    if (frames == 0)
        return;
    for (int c = 0; c < channels; ++c) {
        if (!inputs[c] || !outputs[c])
            return;
    }
    if (channels == 2)
        processor.processStereo(inputs[0], inputs[1], outputs[0], outputs[1], frames);
    else
        processor.processMono(inputs[0], outputs[0], frames);
    if (meter)
        *meter = static_cast<float>(processor.meterDecibels());
    if (meterMode)
        *meterMode = static_cast<float>(processor.meterReadingMode());
}

} // namespace trv::lv2
