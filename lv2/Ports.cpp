/*
 * Converts between a control port's float and the engine's normalized value through the parameter
 * table row of that port. Both directions deal with the inverted `enabled` port first, then with
 * the default, and only then use the general mapping. Ports index the slot table unchecked, so
 * they must be below kControlInputCount.
 */
#include "Ports.h"

#include "ParameterValue.h"

#include <cmath>

namespace trv::lv2 {

namespace {

const ParameterRow& rowOfPort(std::uint32_t port) {
    return kParameterTable[kControlSlots[port]];
}

bool isEnabledPort(std::uint32_t port) {
    return rowOfPort(port).id == kBypassId;
}

float enabledValueOf(double bypass) {
    return bypass >= 0.5 ? 0.0f : 1.0f;
}

} // namespace

bool controlPortOf(std::uint32_t id, std::uint32_t& port) {
    for (std::uint32_t p = 0; p < kControlInputCount; ++p) {
        if (rowOfPort(p).id == id) {
            port = p;
            return true;
        }
    }
    return false;
}

double normalizedOf(std::uint32_t port, float value) {
    const ParameterRow& row = rowOfPort(port);
    if (isEnabledPort(port))
        return std::isfinite(value) && value < 0.5f ? 1.0 : 0.0;
    // This must precede the formula, which would turn the rounded default into a value near the
    // row's own.
    if (value == defaultPortValue(port))
        return row.runtimeDefault;
    return normalizedOfUserValue(row, value);
}

float portValueOf(std::uint32_t port, double normalized) {
    const ParameterRow& row = rowOfPort(port);
    const double x = clampStored(normalized);
    if (isEnabledPort(port))
        return enabledValueOf(x);
    if (x == row.runtimeDefault)
        return defaultPortValue(port);
    return static_cast<float>(userValueOf(row, x));
}

float defaultPortValue(std::uint32_t port) {
    const ParameterRow& row = rowOfPort(port);
    if (isEnabledPort(port))
        return enabledValueOf(row.runtimeDefault);
    // -1.7462 becomes -174.62, rounds to -175 and gives -1.75.
    return static_cast<float>(std::round(userValueOf(row, row.runtimeDefault) * 100.0) / 100.0);
}

} // namespace trv::lv2
