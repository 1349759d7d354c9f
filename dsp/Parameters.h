#pragma once

#include "ParameterTable.h"

namespace trv {

// The last applied control values, normalized to 0..1 (except the bypass flag).
struct Parameters {
    double gain = rowOf(Parameter::gain).runtimeDefault;
    double body = rowOf(Parameter::body).runtimeDefault;
    double slay = rowOf(Parameter::slay).runtimeDefault;
    double loFi = rowOf(Parameter::loFi).runtimeDefault;
    double moduleOn = rowOf(Parameter::moduleOn).runtimeDefault;
    double mix = rowOf(Parameter::mix).runtimeDefault;
    double inputGain = rowOf(Parameter::inputGain).runtimeDefault;
    double meterMode = rowOf(Parameter::meterMode).runtimeDefault;
    bool bypass = rowOf(Parameter::bypass).runtimeDefault >= 0.5;
};

} // namespace trv
