#pragma once

#include "MeterReading.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <optional>

namespace trv::vst3 {

// What the editor needs of the plug-in it edits; the plug-in format's binding implements it.
// Every call comes from the main thread. Counted like the SDK's objects: the editor holds one
// reference for its lifetime.
class EditorHost {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    // The host-facing normalized value of a parameter, as the editor shows it.
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    // Stores a normalized value as the host-facing one (clamped to [0, 1]); it reaches the
    // signal path only when the host sends it back.
    virtual Steinberg::tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    // One edit gesture towards the host: beginEdit, any number of performEdit, endEdit.
    virtual Steinberg::tresult beginEdit(ParamID id) = 0;
    virtual Steinberg::tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual Steinberg::tresult endEdit(ParamID id) = 0;
    // The last meter reading the audio side published; nothing while every attempt overlapped
    // a write.
    virtual std::optional<MeterReading> readMeter() const = 0;
    // The context the host gave the plug-in, where a run loop may be found; null if none.
    virtual Steinberg::FUnknown* editorHostContext() const = 0;

    virtual Steinberg::uint32 PLUGIN_API addRef() = 0;
    virtual Steinberg::uint32 PLUGIN_API release() = 0;

protected:
    ~EditorHost() = default;
};

} // namespace trv::vst3
