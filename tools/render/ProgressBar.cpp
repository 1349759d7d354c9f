/*
 * Turns a fraction and an elapsed time into text that redraws one terminal line, with shownPercent
 * remembering between calls what stands there.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trv::render {

std::string ProgressBar::update(double fraction, double elapsedSeconds) {
    // Written as a negation so that a NaN time also draws nothing.
    if (!enabled || !(elapsedSeconds > 1.0))
        return {};
    fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    const int percent = static_cast<int>(fraction * 100.0);
    if (percent == shownPercent)
        return {};
    shownPercent = percent;
    // A fraction of 0.5 fills 20 of the 40 cells.
    const int filled = static_cast<int>(fraction * kWidth);
    char tail[16];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    return "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '-') + tail;
}

std::string ProgressBar::finish() {
    if (shownPercent < 0)
        return {};
    shownPercent = -1;
    // "\r[" + bar + "] 100%": the same width in blanks.
    return "\r" + std::string(kWidth + 7, ' ') + "\r";
}

} // namespace trv::render
