#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace trv::lv2 {

// The plug-ins' ports. The control ports come first, in the same places in the stereo and the
// mono plug-in, so one UI serves both: one input per engine parameter in the parameter table's
// slot order (Preset has none, Bypass is the host's `enabled` port, on while processing), then
// the meter reading and the mode it belongs to. The audio ports follow: the inputs, then the
// outputs.
constexpr std::size_t kControlInputCount = kParameterCount - 1;
constexpr std::uint32_t kMeterPort = kControlInputCount;
constexpr std::uint32_t kMeterModePort = kMeterPort + 1;
constexpr std::uint32_t kFirstAudioPort = kMeterModePort + 1;

constexpr std::uint32_t audioInputPort(int channel) {
    return kFirstAudioPort + static_cast<std::uint32_t>(channel);
}
constexpr std::uint32_t audioOutputPort(int channel, int channels) {
    return kFirstAudioPort + static_cast<std::uint32_t>(channels + channel);
}

namespace detail {
constexpr std::array<std::size_t, kControlInputCount> controlSlots() {
    std::array<std::size_t, kControlInputCount> slots{};
    std::size_t port = 0;
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        if (kParameterTable[slot].id != kPresetId)
            slots[port++] = slot;
    }
    return slots;
}
} // namespace detail

// The parameter slot of each control input port.
inline constexpr std::array<std::size_t, kControlInputCount> kControlSlots = detail::controlSlots();

// Whether two port values are the same float, bit for bit: a NaN the host keeps sending is no
// change, while 0 after -0 is one.
inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The control input port of a parameter ID; false for an ID without one (Preset, unknown).
bool controlPortOf(std::uint32_t id, std::uint32_t& port);

// A control port's value in the units a user reads, mapped to the engine's normalized value as
// the VST3 plug-in reads typed text: Gain along its display curve, the others linearly over
// their plain range, `enabled` inverted into Bypass. A port at its default gives the value the
// effect starts with exactly (the defaults of Gain and Body are detents that no float reaches).
// Non-finite values give 0, like any value the VST3 plug-in stores.
double normalizedOf(std::uint32_t port, float value);
// The port value that shows a normalized value: the inverse of normalizedOf, to float precision;
// the value the effect starts with shows as the port's default.
float portValueOf(std::uint32_t port, double normalized);
// The port's default: the value the effect starts with as a user reads it, to the hundredth
// (27 dB for Gain, -1.75 dB for Body).
float defaultPortValue(std::uint32_t port);

} // namespace trv::lv2
