// The state record: magic, version and count, then one (parameter ID, normalized value) pair per
// parameter, all little-endian, 132 bytes. A record is taken whole or refused whole.
#include "Component.h"

#include "base/source/fstreamer.h"

#include <cmath>

namespace trv::vst3 {

using namespace Steinberg;

namespace {

constexpr uint32 kStateMagic = 0x54525658; // "TRVX" read as a big-endian number
constexpr int32 kStateVersion = 1;
constexpr int32 kStateCount = static_cast<int32>(kParameterCount);

bool isStorableValue(double value) {
    return std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

} // namespace

tresult PLUGIN_API Component::getState(IBStream* state) {
    return writeState(state);
}

tresult PLUGIN_API Component::setState(IBStream* state) {
    return readState(state);
}

// The edit-controller side takes the same record.
tresult PLUGIN_API Component::setComponentState(IBStream* state) {
    return readState(state);
}

// There is no editor state: everything is in the component's record.
tresult PLUGIN_API Component::setEditorState(IBStream* /*state*/) {
    return kNotImplemented;
}

tresult PLUGIN_API Component::getEditorState(IBStream* /*state*/) {
    return kNotImplemented;
}

tresult Component::writeState(IBStream* stream) const {
    if (!stream)
        return kInvalidArgument;
    IBStreamer out(stream, kLittleEndian);
    bool written = out.writeInt32u(kStateMagic) && out.writeInt32(kStateVersion) &&
                   out.writeInt32(kStateCount);
    for (std::size_t slot = 0; written && slot < kParameterCount; ++slot)
        written =
            out.writeInt32u(kParameterIds[slot]) && out.writeDouble(controllerValues.load(slot));
    return written ? kResultOk : kResultFalse;
}

tresult Component::readState(IBStream* stream) {
    if (!stream)
        return kInvalidArgument;
    IBStreamer in(stream, kLittleEndian);
    uint32 magic = 0;
    int32 version = 0;
    int32 count = 0;
    const bool headerRead = in.readInt32u(magic) && in.readInt32(version) && in.readInt32(count);
    if (!headerRead || magic != kStateMagic || version != kStateVersion || count != kStateCount)
        return kResultFalse;

    RuntimeValues staged = kRuntimeDefaults;
    bool seen[kParameterCount] = {};
    for (int32 entry = 0; entry < count; ++entry) {
        uint32 id = 0;
        double value = 0.0;
        if (!in.readInt32u(id) || !in.readDouble(value) || !isStorableValue(value))
            return kResultFalse;
        const std::optional<std::size_t> slot = slotOf(id);
        if (!slot || seen[*slot])
            return kResultFalse;
        seen[*slot] = true;
        staged.store(*slot, value);
    }
    // Ten entries without a repeat name every slot once; bytes after them are never read.

    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        const double value = staged.load(slot);
        controllerValues.store(slot, value);
        Vst::EditController::setParamNormalized(kParameterIds[slot], value);
    }
    restoredState.post(staged);
    return kResultOk;
}

} // namespace trv::vst3
