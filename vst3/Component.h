#pragma once

#include "RuntimeValues.h"

#include "Processor.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

namespace trv::vst3 {

// The plug-in's only class: audio processor and edit controller in one object. It owns the DSP
// engine and keeps two copies of the parameter values: processorValues, last applied to the
// engine, and controllerValues, reported to host and editor.
class Component : public Steinberg::Vst::SingleComponentEffect {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using tresult = Steinberg::tresult;

    Component();

    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase, IComponent, IAudioProcessor
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                          Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    // IEditController
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;

    // Stores a clamped value in both value copies and forwards it to the processor.
    void applyParameter(Steinberg::uint32 id, double value);
    // Re-applies processorValues in slot order; Module On only when asked to.
    void applyAllParameters(bool includeModuleOn);
    // Applies the last point of every queue; earlier points and all offsets are ignored.
    void latchFinalParameterPoints(Steinberg::Vst::IParameterChanges* changes);

    template <typename Sample> tresult processTyped(Steinberg::Vst::ProcessData& data);

    OBJ_METHODS(Component, SingleComponentEffect)

private:
    void addParameters();

    trv::Processor processor;
    RuntimeValues processorValues;
    RuntimeValues controllerValues;
};

} // namespace trv::vst3
