#pragma once

#include "ParameterTable.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace trv::vst3 {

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

    trv::DisplayKind displayKind = trv::DisplayKind::curvedGainDb;
};

} // namespace trv::vst3
