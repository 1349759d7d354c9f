#pragma once

#include "MeterReading.h"
#include "RuntimeValues.h"
#include "StateMailbox.h"

#include "Processor.h"
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace trv::vst3 {

// The plug-in's only class: audio processor and edit controller in one object. It owns the DSP
// engine and keeps two copies of the parameter values: processorValues, last applied to the
// engine, and controllerValues, reported to host and editor. After every block it publishes one
// meter reading for the editor.
//
// A state read on the main thread commits controllerValues and the parameter objects at once and
// posts the values to `restoredState`; the processor and processorValues receive them at the
// start of the next process() call, before that block's parameter changes, or in
// setupProcessing() when that comes first. The audio thread therefore never meets a lock or a
// half-written state, and the processor is only ever touched by one thread at a time.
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
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             Steinberg::Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& valueNormalized) override;
    // The editor for "editor"; null for any other name.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    // State: one fixed little-endian record of every parameter value, taken whole or refused.
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API setEditorState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getEditorState(Steinberg::IBStream* state) override;
    tresult writeState(Steinberg::IBStream* stream) const;
    tresult readState(Steinberg::IBStream* stream);

    // The last published meter reading, for the editor on the main thread: up to three attempts
    // to copy it between two writes; nothing when every attempt overlapped a write.
    std::optional<MeterReading> readMeter() const;

    // Stores a clamped value in both value copies and forwards it to the processor.
    void applyParameter(Steinberg::uint32 id, double value);
    // Re-applies processorValues in slot order; Module On only when asked to.
    void applyAllParameters(bool includeModuleOn);
    // Applies the last point of every queue; earlier points and all offsets are ignored.
    void latchFinalParameterPoints(Steinberg::Vst::IParameterChanges* changes);

    template <typename Sample> tresult processTyped(Steinberg::Vst::ProcessData& data);

    OBJ_METHODS(Component, SingleComponentEffect)

private:
    friend struct ComponentTestAccess; // tests look at the processor and the hand-off counter

    void addParameters();
    // Gives a state posted by readState to processorValues and the processor, Module On included.
    void applyRestoredState();
    // The meter reading of the block just processed, published through meterSequence.
    void publishMeter();

    trv::Processor processor;
    RuntimeValues processorValues;
    RuntimeValues controllerValues;

    // Meter hand-off: written by the audio thread only, each field stored and loaded whole.
    double meterValueDb = 0.0;
    Steinberg::int32 meterModeCode = kMeterModeNone;
    Steinberg::int64 meterTimeMs = 0;
    // Odd while a reading is being written. Mutable: the reader's second read is an increment by 0.
    mutable std::atomic<std::uint64_t> meterSequence{0};

    StateMailbox restoredState;
};

} // namespace trv::vst3
