#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace trv::vst3::test {

// The host's side of edits: every begin, perform (with its value) and end, in order.
class RecordingHandler final : public Steinberg::FObject, public Steinberg::Vst::IComponentHandler {
public:
    struct Call {
        std::string what; // "begin", "perform" or "end"
        Steinberg::Vst::ParamID id;
        double value;
    };
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override {
        return Steinberg::kResultOk;
    }

    // Every call as "begin 0", "perform 0", "end 0".
    std::vector<std::string> log() const;
    // The gestures as "b0 p0 e0 b5 p5 e5": a run of performs of one parameter counts once.
    std::string gestures() const;
    bool ended(Steinberg::Vst::ParamID id) const;
    // The performed values of one parameter, in order.
    std::vector<double> performed(Steinberg::Vst::ParamID id) const;

    std::vector<Call> calls;

    OBJ_METHODS(RecordingHandler, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IComponentHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

} // namespace trv::vst3::test
