#include "Ports.h"

#include "Processor.h"

#include <cmath>

namespace trv::lv2 {

namespace {

const ParameterRow& rowOfPort(std::uint32_t port) {
    return kParameterTable[kControlSlots[port]];
}

bool isEnabledPort(std::uint32_t port) {
    return rowOfPort(port).id == idOf(Parameter::bypass);
}

} // namespace

double storedNormalized(double value) {
    if (!std::isfinite(value))
        return 0.0;
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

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
    if (value == defaultPortValue(port))
        return row.runtimeDefault;
    const double plain = value;
    if (row.display == DisplayKind::curvedGainDb)
        return storedNormalized(Processor::gainNormalized(plain));
    return storedNormalized((plain - row.minPlain) / (row.maxPlain - row.minPlain));
}

float portValueOf(std::uint32_t port, double normalized) {
    const ParameterRow& row = rowOfPort(port);
    const double x = storedNormalized(normalized);
    if (isEnabledPort(port))
        return x >= 0.5 ? 0.0f : 1.0f;
    if (row.display == DisplayKind::curvedGainDb)
        return static_cast<float>(Processor::gainDecibels(x));
    return static_cast<float>(row.minPlain + x * (row.maxPlain - row.minPlain));
}

float defaultPortValue(std::uint32_t port) {
    return portValueOf(port, rowOfPort(port).runtimeDefault);
}

} // namespace trv::lv2
