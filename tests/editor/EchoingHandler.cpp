/*
 * Keeps one performed value back in pending_ and delivers it on the next call.
 */
#include "EchoingHandler.h"

using namespace Steinberg;

namespace trv::vst3::test {

tresult PLUGIN_API EchoingHandler::beginEdit(Vst::ParamID) {
    ++begins;
    pending_.reset();
    return kResultOk;
}

tresult PLUGIN_API EchoingHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    performed.push_back(value);
    // Empty on a gesture's first perform, so three performs deliver two values here and the third
    // in endEdit.
    if (pending_)
        deliver_(id, *pending_);
    pending_ = value;
    return kResultOk;
}

tresult PLUGIN_API EchoingHandler::endEdit(Vst::ParamID id) {
    ++ends;
    if (pending_)
        deliver_(id, *pending_);
    pending_.reset();
    return kResultOk;
}

} // namespace trv::vst3::test
