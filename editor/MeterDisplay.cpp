/*
 * Maps a meter value to a fraction of the arc and that fraction linearly to an angle, with the
 * left end for a reading that is not current.
 */
#include "MeterDisplay.h"

#include "zel/design/ArcVU.h"

#include <algorithm>
#include <cmath>

namespace trv::editor {

bool readingIsCurrent(const std::optional<MeterReading>& reading, std::int32_t displayedMode,
                      std::int64_t nowMs) {
    return reading && reading->modeCode == displayedMode && reading->timeMs != 0 &&
           nowMs - reading->timeMs <= 500;
}

double needleFraction(std::int32_t mode, double v) {
    // std::clamp would pass a NaN through, and the angle would become NaN.
    if (std::isnan(v))
        return 0.0;
    if (mode == kMeterModeGainReduction)
        return std::clamp(v / 20.0, 0.0, 1.0);
    if (!(v > -24.0))
        return 0.0;
    // For example, -12 gives 0.4 - 0.2 = 0.2.
    if (v <= 0.0)
        return 0.4 + v / 60.0; // -24 to -12 and -12 to 0: 1/60 per dB
    // Meets the branch above at 0.4 for 0 dB; +4 gives 0.6.
    if (v < 12.0)
        return 0.4 + v / 20.0; // 0 to +12: 1/20 per dB
    return 1.0;
}

double needleAngle(bool current, std::int32_t mode, double valueDb) {
    using zel::design::win::kArcVULeftAngle, zel::design::win::kArcVURightAngle;
    return current ? kArcVULeftAngle +
                         (kArcVURightAngle - kArcVULeftAngle) * needleFraction(mode, valueDb)
                   : kArcVULeftAngle;
}

} // namespace trv::editor
