#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <functional>
#include <optional>
#include <vector>

namespace trv::vst3::test {

// A host that hands every performed value back to the processor one step late: each perform
// delivers the value performed before it, and the end of the gesture the last one. Real hosts
// do this through the audio thread, where an older value can land after the editor set a newer
// one. Keeps the performed values and counts begins and ends.
class EchoingHandler final : public Steinberg::FObject, public Steinberg::Vst::IComponentHandler {
public:
    using Deliver = std::function<void(Steinberg::Vst::ParamID, double)>;
    explicit EchoingHandler(Deliver deliver) : deliver_(std::move(deliver)) {}

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override {
        return Steinberg::kResultOk;
    }

    std::vector<double> performed;
    int begins = 0;
    int ends = 0;

    OBJ_METHODS(EchoingHandler, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Vst::IComponentHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    Deliver deliver_;
    std::optional<double> pending_;
};

} // namespace trv::vst3::test
