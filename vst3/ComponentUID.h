#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace trv::vst3 {

// The class identifier of the plug-in's one class, as four 32-bit words. Hosts store it in
// projects: it never changes.
constexpr std::uint32_t kComponentUIDWords[4] = {0x5A454C56, 0x54525658, 0x3D1C8E42, 0x9B07A6F3};

extern const Steinberg::FUID kComponentUID;

} // namespace trv::vst3
