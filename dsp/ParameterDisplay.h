#pragma once

#include "ParameterTable.h"

#include <cstdint>

namespace trv {

// The number a parameter shows for a normalized value in [0, 1], in its units: decibels along
// the kind's curve, or percent. 0 for the kinds that show words.
double displayedNumber(DisplayKind kind, double normalized);

// "In", "Gain Reduction" or "Out" for a meter mode code; "" for no mode.
const char* meterModeName(std::int32_t mode);

} // namespace trv
