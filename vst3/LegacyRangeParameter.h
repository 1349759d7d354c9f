#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace trv::vst3 {

// How a parameter's value is shown to and read from the user.
enum DisplayKind : Steinberg::int32 {
    curvedGainDb = 0,
    bodyDb = 1,
    percentDecimal = 2,
    percentInteger = 3,
    inputGainDb = 4,
    onOff = 5,
    meterModeName = 6,
};

// A range parameter that remembers which display kind its text uses; range, conversions and type
// name are RangeParameter's.
class LegacyRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    using RangeParameter::RangeParameter;

    Steinberg::int32 displayKind = curvedGainDb;
};

} // namespace trv::vst3
