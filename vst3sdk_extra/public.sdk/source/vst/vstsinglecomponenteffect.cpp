// One object that is audio processor and edit controller at once: the bus lists and processing
// setup of a component on top of the SDK's edit controller.
#include "public.sdk/source/vst/vstsinglecomponenteffect.h"

namespace Steinberg {
namespace Vst {

namespace {

// The bus at `index` of a list, or null for a missing list or an index out of range.
Bus* busAt(BusList* list, int32 index) {
    // The size is cast to int32 so that the comparison stays signed. With two buses, indexes 0 and
    // 1 pass while -1 and 2 give null; an empty list rejects every index.
    if (!list || index < 0 || index >= static_cast<int32>(list->size()))
        return nullptr;
    // The pointer is borrowed: the list keeps its reference, so the result is good only while the
    // bus stays in the list.
    return list->at(static_cast<size_t>(index));
}

} // namespace

// The header renames IEditController's setState/getState to setEditorState/getEditorState, so that
// IComponent's setState/getState of the same object stay distinct. The controller side keeps no
// state of its own.
tresult PLUGIN_API EditController::setEditorState(IBStream* /*state*/) {
    return kNotImplemented;
}
tresult PLUGIN_API EditController::getEditorState(IBStream* /*state*/) {
    return kNotImplemented;
}

// Each list is tagged with the same media type and direction under which getBusList hands it out,
// so the two must be changed together.
SingleComponentEffect::SingleComponentEffect()
    : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
      eventOutputs(kEvent, kOutput) {
    // These defaults hold until setupProcessing accepts a setup and replaces the whole struct. The
    // 32-bit sample size matches what canProcessSampleSize accepts here.
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.processMode = kRealtime;
    processSetup.sampleRate = 44100.0;
    processSetup.symbolicSampleSize = kSample32;
}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context) {
    return EditControllerEx1::initialize(context);
}

// Drops the parameters and buses before the base class shuts down. Bus pointers obtained from the
// add methods must not be used afterwards unless the caller holds its own reference.
tresult PLUGIN_API SingleComponentEffect::terminate() {
    parameters.removeAll();
    removeAllBusses();
    return EditControllerEx1::terminate();
}

// Any direction other than kInput selects the output list. A media type other than audio or event
// gives null, which the callers turn into a count of zero or an error.
BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir) {
    if (type == kAudio)
        return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : &eventOutputs;
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir) {
    BusList* list = getBusList(type, dir);
    return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                                     BusInfo& info) {
    Bus* bus = busAt(getBusList(type, dir), index);
    if (!bus)
        return kInvalidArgument;
    // The bus doesn't supply these two fields here; they come from the request that located it. On
    // a bad index the method has already returned, leaving info untouched.
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index,
                                                      TBool state) {
    Bus* bus = busAt(getBusList(type, dir), index);
    if (!bus)
        return kInvalidArgument;
    bus->setActive(state);
    return kResultTrue;
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr,
                                               BusType busType, int32 flags) {
    auto* bus = new AudioBus(name, busType, flags, arr);
    // Passing false makes the smart pointer adopt the reference created by new. Adding another
    // would keep the bus alive after the list is cleared.
    audioInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr,
                                                BusType busType, int32 flags) {
    auto* bus = new AudioBus(name, busType, flags, arr);
    audioOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType,
                                               int32 flags) {
    // Channels come second in this method but last in the constructor. Both channels and flags are
    // integers, so swapping them would still compile.
    auto* bus = new EventBus(name, busType, flags, channels);
    eventInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType,
                                                int32 flags) {
    auto* bus = new EventBus(name, busType, flags, channels);
    eventOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

// Clearing releases the lists' references, and buses added later are numbered from 0 again.
tresult SingleComponentEffect::removeAudioBusses() {
    audioInputs.clear();
    audioOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses() {
    eventInputs.clear();
    eventOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses() {
    removeAudioBusses();
    removeEventBusses();
    return kResultOk;
}

// All counts and pointers are checked before anything is written, so a rejected call changes no
// bus. A null array is fine when its count is zero. Fewer arrangements than buses are accepted:
// with two inputs and numIns of 1, input 0 changes and input 1 keeps its arrangement.
tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs,
                                                             int32 numIns,
                                                             SpeakerArrangement* outputs,
                                                             int32 numOuts) {
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    if (numIns > static_cast<int32>(audioInputs.size()) ||
        numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) {
        // An entry that is not an AudioBus is skipped without affecting the result.
        if (auto* bus = FCast<AudioBus>(audioInputs[static_cast<size_t>(i)].get()))
            bus->setArrangement(inputs[i]);
    }
    for (int32 i = 0; i < numOuts; ++i) {
        if (auto* bus = FCast<AudioBus>(audioOutputs[static_cast<size_t>(i)].get()))
            bus->setArrangement(outputs[i]);
    }
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arr) {
    // FCast passes null through, so a bad index and a bus of another class both end in
    // kResultFalse, whereas getBusInfo reports a bad index as kInvalidArgument.
    auto* bus = FCast<AudioBus>(busAt(getBusList(kAudio, dir), index));
    if (!bus)
        return kResultFalse;
    arr = bus->getArrangement();
    return kResultTrue;
}

// setupProcessing relies on this answer, so an override that accepts another sample size also
// widens what can be set up.
tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // Reached only for an accepted sample size; a refused setup leaves the previous one in force.
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj) {
    // Each macro returns at once on a matching id, with a reference added for the caller. Other
    // ids fall through to the edit controller base.
    DEF_INTERFACE(IComponent)
    DEF_INTERFACE(IAudioProcessor)
    DEF_INTERFACE(IProcessContextRequirements)
    return EditControllerEx1::queryInterface(iid, obj);
}

} // namespace Vst
} // namespace Steinberg
