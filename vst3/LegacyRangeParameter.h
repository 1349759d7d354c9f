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

// A range parameter whose text follows its display kind; range, conversions and type name are
// RangeParameter's. Texts carry no units: hosts show the parameter's units beside them.
class LegacyRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    using RangeParameter::RangeParameter;

    void toString(Steinberg::Vst::ParamValue normalized,
                  Steinberg::Vst::String128 out) const override;
    // True with the clamped value written when the text is understood; false leaves `normalized`
    // as it was.
    bool fromString(const Steinberg::Vst::TChar* text,
                    Steinberg::Vst::ParamValue& normalized) const override;

    Steinberg::int32 displayKind = curvedGainDb;
};

} // namespace trv::vst3
