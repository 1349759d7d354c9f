#pragma once

#include "ComponentTestAccess.h"
#include "StateRecord.h"

#include <cstring>
#include <vector>

namespace trv::vst3::test {

// Everything a state read may change: the reported values, the parameter objects, the record a
// fresh getState writes, the values last applied and the processor's own record.
struct Observed {
    std::vector<double> reported;
    std::vector<double> objects;
    Bytes state;
    std::vector<double> applied;
    std::vector<double> processor;

    // Bit for bit, so that a -0.0 written over 0.0 shows.
    bool operator==(const Observed& other) const {
        auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
            return a.size() == b.size() &&
                   std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
        };
        return same(reported, other.reported) && same(objects, other.objects) &&
               state == other.state && same(applied, other.applied) &&
               same(processor, other.processor);
    }
};

// The processor's record in slot order, Preset left out.
inline std::vector<double> processorRecord(const Component& component) {
    const trv::Parameters& p = ComponentTestAccess::processor(component).parameters();
    return {p.bypass ? 1.0 : 0.0, p.gain, p.body,      p.slay,     p.loFi,
            p.moduleOn,           p.mix,  p.inputGain, p.meterMode};
}

// The record a processor holds once it was given `values`.
inline std::vector<double> processorRecordFor(const RuntimeValues& v) {
    return {v[trv::Parameter::bypass] >= 0.5 ? 1.0 : 0.0,
            v[trv::Parameter::gain],
            v[trv::Parameter::body],
            v[trv::Parameter::slay],
            v[trv::Parameter::loFi],
            v[trv::Parameter::moduleOn],
            v[trv::Parameter::mix],
            v[trv::Parameter::inputGain],
            v[trv::Parameter::meterMode]};
}

// What a component shows now.
inline Observed observe(Component& component) {
    Observed seen;
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        seen.reported.push_back(component.getParamNormalized(kParameterIds[slot]));
        seen.objects.push_back(component.getParameterObject(kParameterIds[slot])->getNormalized());
        seen.applied.push_back(ComponentTestAccess::processorValue(component, slot));
    }
    seen.state = savedState(component);
    seen.processor = processorRecord(component);
    return seen;
}

} // namespace trv::vst3::test
