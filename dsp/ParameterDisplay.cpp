/*
 * Turns a normalized value into the number shown for it and a meter mode into its word, taking the
 * decibel curves from Processor so that display and audio agree.
 */
#include "ParameterDisplay.h"

#include "MeterMode.h"
#include "Processor.h"

namespace trv {

double displayedNumber(DisplayKind kind, double x) {
    switch (kind) {
    case DisplayKind::curvedGainDb:
        return Processor::gainDecibels(x);
    case DisplayKind::bodyDb:
        return Processor::bodyDecibels(x);
    case DisplayKind::inputGainDb:
        return Processor::inputDecibels(x);
    case DisplayKind::percentDecimal:
    case DisplayKind::percentInteger:
        return 100.0 * x;
    // Kinds shown as words end here, with no number.
    default:
        return 0.0;
    }
}

const char* meterModeName(std::int32_t mode) {
    switch (mode) {
    case kMeterModeIn:
        return "In";
    case kMeterModeGainReduction:
        return "Gain Reduction";
    case kMeterModeOut:
        return "Out";
    default:
        return "";
    }
}

} // namespace trv
