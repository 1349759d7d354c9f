#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <string>

namespace trv::vst3 {

// The text under a knob or the Body slider for a normalized value: Slay and Mix as whole
// percentages ("100%"), Gain, Input Gain and Body in decibels with one decimal ("27.0 dB").
std::wstring valueText(Steinberg::Vst::ParamID id, double value);

} // namespace trv::vst3
