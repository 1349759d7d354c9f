#pragma once

#include <cstdint>
#include <string>

namespace trv::editor {

// The text under a knob or the Body slider for a normalized value: Slay and Mix as whole
// percentages ("100%"), Gain, Input Gain and Body in decibels with one decimal ("27.0 dB").
std::wstring valueText(std::uint32_t id, double value);

} // namespace trv::editor
