/*
 * Converts between stored and user values, Gain along Processor's decibel curve and the rest on a
 * straight line.
 */
#include "ParameterValue.h"

#include "Processor.h"

#include <cmath>

namespace trv {

double clampStored(double value) {
    // Positive infinity also becomes 0, not 1.
    if (!std::isfinite(value))
        return 0.0;
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

double userValueOf(const ValueScale& row, double normalized) {
    const double x = clampStored(normalized);
    // At 0.7868 the curve reads 27 dB, where the straight line would give 28.33.
    if (row.display == DisplayKind::curvedGainDb)
        return Processor::gainDecibels(x);
    return x * (row.maxPlain - row.minPlain) + row.minPlain;
}

double normalizedOfUserValue(const ValueScale& row, double value) {
    if (row.display == DisplayKind::curvedGainDb)
        return clampStored(Processor::gainNormalized(value));
    return clampStored((value - row.minPlain) / (row.maxPlain - row.minPlain));
}

} // namespace trv
