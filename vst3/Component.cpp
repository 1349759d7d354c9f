/*
 * Implements a VST3 effect whose audio processor and edit controller are one object, and connects
 * the host's calls to a signal processor. Parameter values are kept twice: processorValues is what
 * the audio side applies, controllerValues is what the host and editor read back. Changes for the
 * audio side arrive as queues in process() or as a restored state waiting in restoredState, and
 * both are applied before any sample of the block is processed. setupProcessing() resets the
 * processor for the new sample rate and then sends it the stored values again.
 */
#include "Component.h"

#include "LegacyRangeParameter.h"
#include "PlugView.h"

#include "ParameterDispatch.h"
#include "ParameterValue.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <bitset>
#include <cstring>

namespace trv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kDefaultSampleRate = 44100.0;

// Whether every sample of a channel is exactly zero; a NaN is not.
template <typename Sample> bool isSilent(const Sample* channel, int32 count) {
    // Stops at the first sample that is not zero, so a full scan happens mainly for silent
    // channels. Negative zero compares equal to zero and counts as silent.
    for (int32 i = 0; i < count; ++i) {
        if (!(channel[i] == Sample(0)))
            return false;
    }
    return true;
}

// The general template has no body: a sample type other than the two specialized below cannot be
// used by accident.
template <typename Sample> Sample** channelsOf(AudioBusBuffers& bus);
template <> Sample32** channelsOf<Sample32>(AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <> Sample64** channelsOf<Sample64>(AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}

// An arrangement has one bit per speaker, so the bit count is the channel count: stereo sets two
// bits and gives 2.
int speakerCount(SpeakerArrangement arrangement) {
    return static_cast<int>(std::bitset<64>(arrangement).count());
}

} // namespace

// The sample rate is a starting value that holds until setupProcessing() passes the host's own.
Component::Component()
    : processor(kDefaultSampleRate), processorValues(kRuntimeDefaults),
      controllerValues(kRuntimeDefaults) {}

// The class reaches FUnknown through more than one base, so the cast has to name one of them. The
// new object starts with one reference, which passes to the caller.
FUnknown* Component::createInstance(void* /*context*/) {
    return static_cast<IAudioProcessor*>(new Component());
}

tresult PLUGIN_API Component::initialize(FUnknown* context) {
    const tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;

    // Everything starts from the defaults; a state restored before this is not carried over.
    restoredState.discard();
    addAudioInput(u"Main Input", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    addAudioOutput(u"Output", SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
    addParameters();
    // Parameters are registered with registeredDefault from the table, while the effect starts
    // from kRuntimeDefaults. This loop moves the registered objects to the starting values, so it
    // has to follow addParameters().
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        if (Vst::Parameter* parameter = parameters.getParameter(kParameterIds[slot]))
            parameter->setNormalized(kRuntimeDefaults.load(slot));
    }
    // Must come before applyAllParameters(), which reads processorValues and copies them to
    // controllerValues and the processor.
    processorValues.assign(kRuntimeDefaults);
    applyAllParameters(false);
    return kResultOk;
}

namespace {

// Translates the table's own flag bits to the SDK's one by one, so the two sets need not share
// values. A bit not listed here is dropped, so a new flag needs a line of its own.
int32 hostFlags(std::uint32_t flags) {
    int32 result = 0;
    if (flags & trv::parameterFlags::automatable)
        result |= ParameterInfo::kCanAutomate;
    if (flags & trv::parameterFlags::list)
        result |= ParameterInfo::kIsList;
    if (flags & trv::parameterFlags::programChange)
        result |= ParameterInfo::kIsProgramChange;
    if (flags & trv::parameterFlags::bypass)
        result |= ParameterInfo::kIsBypass;
    return result;
}

} // namespace

// Registers one parameter per table row, in table order. The SDK's container takes ownership of
// the objects created here.
void Component::addParameters() {
    for (const trv::ParameterRow& row : kParameterTable) {
        const int32 flags = hostFlags(row.flags);
        if (row.display == trv::DisplayKind::noText) {
            // Plain 0..1 parameters: the plain default is the normalized one.
            parameters.addParameter(new Vst::Parameter(
                row.title, row.id, row.units, row.registeredDefault, row.stepCount, flags));
            continue;
        }
        // These rows carry a plain range, so the object can convert between normalized and plain
        // values, and displayKind is set before the parameter is handed over.
        auto* parameter =
            new LegacyRangeParameter(row.title, row.id, row.units, row.minPlain, row.maxPlain,
                                     row.registeredDefault, row.stepCount, flags, kRootUnitId);
        parameter->displayKind = row.display;
        parameters.addParameter(parameter);
    }
}

// Activation does no work of its own; the processor is reset in setupProcessing() instead.
tresult PLUGIN_API Component::setActive(TBool /*state*/) {
    return kResultOk;
}

tresult PLUGIN_API Component::setupProcessing(ProcessSetup& setup) {
    const tresult result = SingleComponentEffect::setupProcessing(setup);
    if (result != kResultOk)
        return result;
    // Reset comes first, so that the values applied below reach the processor with the new sample
    // rate in place.
    processor.reset(setup.sampleRate);
    // Processing is off here, so a state restored since the last block can be applied on this
    // thread; processorValues then hold it for the re-application below.
    applyRestoredState();
    applyAllParameters(false);
    return kResultOk;
}

tresult PLUGIN_API Component::setProcessing(TBool /*state*/) {
    return kNotImplemented;
}

// Accepts one input and one output bus with the same number of channels, mono or stereo. Speakers
// are counted rather than compared by position, so another two-speaker layout passes as well,
// while a 5.1 layout with its six speakers is refused. A refusal returns before the base class is
// called, so the present arrangement stays.
tresult PLUGIN_API Component::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
        return kResultFalse;
    const int channels = speakerCount(inputs[0]);
    if (channels < 1 || channels > 2 || speakerCount(outputs[0]) != channels)
        return kResultFalse;
    return SingleComponentEffect::setBusArrangements(inputs, 1, outputs, 1);
}

tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                              : kResultFalse;
}

// The single path by which one value reaches both value sets and the processor. It is clamped
// first, so that all three see the same number. An ID without a slot is ignored.
void Component::applyParameter(uint32 id, double value) {
    const std::optional<std::size_t> slot = slotOf(id);
    if (!slot)
        return;
    value = clampStored(value);
    processorValues.store(*slot, value);
    controllerValues.store(*slot, value);
    forwardToProcessor(processor, id, value);
}

// controllerValues are left alone: readState stored the same values there already, and a newer
// main-thread value must not be overwritten by an older state.
void Component::applyRestoredState() {
    RuntimeValues values{};
    // Returns at once when no restored state is waiting, the usual case for a block.
    if (!restoredState.take(values))
        return;
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        const double value = values.load(slot);
        processorValues.store(slot, value);
        forwardToProcessor(processor, kParameterIds[slot], value);
    }
}

void Component::applyAllParameters(bool includeModuleOn) {
    forEachSlotToApply(includeModuleOn, [&](std::size_t slot) {
        applyParameter(kParameterIds[slot], processorValues.load(slot));
    });
}

// Reduces each queue to its last point, which then holds for the whole block. With points at
// samples 0, 100 and 400 of a 512-frame block, the value from sample 400 applies from sample 0 on.
// The offset is fetched because the call requires it, and is not used.
void Component::latchFinalParameterPoints(IParameterChanges* changes) {
    if (!changes)
        return;
    const int32 queueCount = changes->getParameterCount();
    for (int32 index = 0; index < queueCount; ++index) {
        IParamValueQueue* queue = changes->getParameterData(index);
        if (!queue)
            continue;
        const int32 pointCount = queue->getPointCount();
        if (pointCount <= 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(pointCount - 1, offset, value) != kResultOk)
            continue;
        applyParameter(queue->getParameterId(), value);
    }
}

tresult PLUGIN_API Component::process(ProcessData& data) {
    // A restored state first, then the block's own changes on top of it. Both happen even for a
    // block that is refused or empty.
    applyRestoredState();
    latchFinalParameterPoints(data.inputParameterChanges);
    if (data.numSamples < 0)
        return kInvalidArgument;
    // A host may send an empty block just to deliver parameter changes. Those are applied by now,
    // so it succeeds without looking at the buses.
    if (data.numSamples == 0)
        return kResultOk;
    if (!data.inputs || !data.outputs || data.numInputs != 1 || data.numOutputs != 1)
        return kResultFalse;
    switch (data.symbolicSampleSize) {
    case kSample32:
        return processTyped<Sample32>(data);
    case kSample64:
        return processTyped<Sample64>(data);
    default:
        return kResultFalse;
    }
}

// Checks the buffers of this block, runs the processor for one or two channels and reports which
// outputs are silent. The channel counts are tested for each block and not taken from the agreed
// arrangement, since the code below indexes by them.
template <typename Sample> tresult Component::processTyped(ProcessData& data) {
    AudioBusBuffers& input = data.inputs[0];
    AudioBusBuffers& output = data.outputs[0];
    const int32 channels = input.numChannels;
    if (output.numChannels != channels || channels < 1 || channels > 2)
        return kResultFalse;
    Sample** in = channelsOf<Sample>(input);
    Sample** out = channelsOf<Sample>(output);
    if (!in || !out)
        return kInvalidArgument;
    for (int32 c = 0; c < channels; ++c) {
        if (!in[c] || !out[c])
            return kInvalidArgument;
    }

    const auto frames = static_cast<std::size_t>(data.numSamples);
    if (channels == 2)
        processor.processStereo(in[0], in[1], out[0], out[1], frames);
    else
        processor.processMono(in[0], out[0], frames);
    // Runs after the processor, with bypass on as well as off.
    publishMeter();

    // Uses the value latched for this block, with on starting at 0.5. In bypass the input's
    // silence flags are passed on without scanning the output. The dereference relies on Bypass
    // having a slot in the parameter table.
    if (processorValues.load(*slotOf(kBypassId)) >= 0.5) {
        output.silenceFlags = input.silenceFlags;
    } else {
        // Bit c stands for channel c: when only the right channel is silent, the flags are binary
        // 10, or 2.
        uint64 flags = 0;
        for (int32 c = 0; c < channels; ++c) {
            if (isSilent(out[c], data.numSamples))
                flags |= uint64(1) << c;
        }
        output.silenceFlags = flags;
    }
    return kResultOk;
}

// The template's body is visible only in this file, so both versions are instantiated here.
template tresult Component::processTyped<Sample32>(ProcessData& data);
template tresult Component::processTyped<Sample64>(ProcessData& data);

// Updates the controller's side only; the processor does not change until the value arrives
// through process(). The base class goes first, and a value it refuses is not stored.
tresult PLUGIN_API Component::setParamNormalized(ParamID id, ParamValue value) {
    const tresult result = EditControllerEx1::setParamNormalized(id, value);
    const std::optional<std::size_t> slot = slotOf(id);
    if (slot && result == kResultOk)
        controllerValues.store(*slot, clampStored(value));
    return result;
}

// Reads controllerValues first because applyParameter() writes there and not to the registered
// parameter objects, which can therefore lag behind automation. Other IDs fall back to the base
// class.
ParamValue PLUGIN_API Component::getParamNormalized(ParamID id) {
    if (const std::optional<std::size_t> slot = slotOf(id))
        return controllerValues.load(*slot);
    return EditControllerEx1::getParamNormalized(id);
}

tresult PLUGIN_API Component::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string) {
    if (!string)
        return kInvalidArgument;
    // Preset and Bypass have no text of their own.
    if (id == kPresetId || id == kBypassId) {
        // Leaves an empty string, so that a host that ignores the result does not show old text.
        string[0] = 0;
        return kResultFalse;
    }
    return EditControllerEx1::getParamStringByValue(id, valueNormalized, string);
}

tresult PLUGIN_API Component::getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized) {
    // Meter Mode is chosen on the panel, never typed; Preset and Bypass are not read from text.
    if (id == static_cast<ParamID>(trv::Parameter::meterMode) || id == kBypassId || id == kPresetId)
        return kResultFalse;
    if (!string)
        return kInvalidArgument;
    return EditControllerEx1::getParamValueByString(id, string, valueNormalized);
}

// Creates a view only for the SDK's editor view type; another name, or null, gets no view.
IPlugView* PLUGIN_API Component::createView(FIDString name) {
    return name && std::strcmp(name, Vst::ViewType::kEditor) == 0 ? createEditor(this) : nullptr;
}

} // namespace trv::vst3
