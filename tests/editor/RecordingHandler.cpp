/*
 * Appends each edit call to one list and answers the tests' questions by scanning that list. The
 * edit methods accept any call in any order and report success, so checking that begins and ends
 * pair up is left to whoever reads the list.
 */
#include "RecordingHandler.h"

#include <algorithm>

using namespace Steinberg;

namespace trv::vst3::test {

tresult PLUGIN_API RecordingHandler::beginEdit(Vst::ParamID id) {
    calls.push_back({"begin", id, 0});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    calls.push_back({"perform", id, value});
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(Vst::ParamID id) {
    calls.push_back({"end", id, 0});
    return kResultOk;
}

std::vector<std::string> RecordingHandler::log() const {
    std::vector<std::string> out;
    for (const Call& c : calls)
        out.push_back(c.what + " " + std::to_string(c.id));
    return out;
}

std::string RecordingHandler::gestures() const {
    std::string out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        // Looks at the call just before, not at the last one written out: begin 5, perform 5,
        // perform 5, end 5 gives "b5 p5 e5", while a perform of another parameter in between
        // starts a new run.
        if (c.what == "perform" && i > 0 && calls[i - 1].what == "perform" &&
            calls[i - 1].id == c.id)
            continue;
        out += (out.empty() ? "" : " ") + c.what.substr(0, 1) + std::to_string(c.id);
    }
    return out;
}

bool RecordingHandler::ended(Vst::ParamID id) const {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const Call& c) { return c.what == "end" && c.id == id; });
}

std::vector<double> RecordingHandler::performed(Vst::ParamID id) const {
    std::vector<double> out;
    for (const Call& c : calls)
        if (c.what == "perform" && c.id == id)
            out.push_back(c.value);
    return out;
}

} // namespace trv::vst3::test
