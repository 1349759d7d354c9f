/*
 * Brings a VST3 effect from a bundle path to running blocks, and back down again. load fills the
 * members in order of dependence (module, host context, component, processor, controller), start
 * configures and activates them, and the destructor undoes it all. Parameter changes gather in
 * inputChanges until processBlock hands them to the plug-in along with processData's buffers.
 * Parameter lookups and text conversions go through the controller, while state goes through the
 * component and is then shown to the controller. processBlock needs a successful start before it.
 */
#include "PluginInstance.h"

#include "CaselessText.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace trv::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The SDK's Linux loader derives the library name from the bundle's last path element, so a
// trailing slash would make it look for "Contents/<arch>-linux/.so".
std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character, so the root path "/" stays as it is, while "a.vst3//" becomes
    // "a.vst3".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// An early return destroys the partly built instance, so the destructor has to cope with members
// that are still null. The fields are filled in an order that lets it do so.
std::unique_ptr<PluginInstance> PluginInstance::load(const std::string& bundlePath,
                                                     std::string& error) {
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    instance->modulePtr = VST3::Hosting::Module::create(withoutTrailingSlashes(bundlePath), error);
    if (!instance->modulePtr) {
        if (error.empty())
            error = "cannot load " + bundlePath;
        // The loader's message is made to fit one line: line ends and spaces at its end go, and
        // line breaks inside it become spaces.
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        for (char& c : error)
            if (c == '\n')
                c = ' ';
        return nullptr;
    }
    const VST3::Hosting::PluginFactory& factory = instance->modulePtr->getFactory();
    instance->hostContext = std::make_unique<HostApplication>();
    // The factory gets a bare pointer, so the host context has to outlive the module.
    factory.setHostContext(instance->hostContext.get());

    for (const VST3::Hosting::ClassInfo& candidate : factory.classInfos()) {
        if (candidate.category() == kVstAudioEffectClass) {
            instance->info = candidate;
            break;
        }
    }
    // A ClassInfo that was never assigned has an empty category, which here means that the loop
    // found no match.
    if (instance->info.category().empty()) {
        error = bundlePath + " has no audio effect class";
        return nullptr;
    }
    instance->componentPtr = factory.createInstance<IComponent>(instance->info.ID());
    if (!instance->componentPtr) {
        error = "the factory did not create " + instance->info.name();
        return nullptr;
    }
    if (instance->componentPtr->initialize(instance->hostContext.get()) != kResultOk) {
        error = instance->info.name() + " refused to initialize";
        return nullptr;
    }
    // The cast asks the same object for another interface and holds a reference of its own.
    // processorPtr is therefore released separately from componentPtr.
    instance->processorPtr = U::cast<IAudioProcessor>(instance->componentPtr);
    if (!instance->processorPtr) {
        error = instance->info.name() + " has no audio processor";
        return nullptr;
    }

    // One object for both sides, or a controller class of its own that is connected to the
    // component.
    instance->controllerPtr = U::cast<IEditController>(instance->componentPtr);
    if (!instance->controllerPtr) {
        TUID controllerId;
        if (instance->componentPtr->getControllerClassId(controllerId) == kResultTrue) {
            instance->controllerPtr =
                factory.createInstance<IEditController>(VST3::UID::fromTUID(controllerId));
        }
        // separateController is still false at this point, so the destructor does not terminate a
        // controller that failed to initialize.
        if (!instance->controllerPtr ||
            instance->controllerPtr->initialize(instance->hostContext.get()) != kResultOk) {
            error = instance->info.name() + " has no usable edit controller";
            instance->controllerPtr = nullptr;
            return nullptr;
        }
        // Tells the destructor that the controller needs a terminate of its own. When one object
        // serves both sides, the component's terminate covers it and a second call would be one
        // too many.
        instance->separateController = true;
        auto componentConnection = U::cast<IConnectionPoint>(instance->componentPtr);
        auto controllerConnection = U::cast<IConnectionPoint>(instance->controllerPtr);
        if (componentConnection && controllerConnection) {
            // Each side is told about the other, as messages may go both ways. A plug-in that
            // lacks the interface on either side runs unconnected.
            componentConnection->connect(controllerConnection);
            controllerConnection->connect(componentConnection);
        }
    }
    return instance;
}

// Takes things down from the outside in: processing, buffers, connection, controller, component,
// module, host context. Each step needs the ones after it to be still alive.
PluginInstance::~PluginInstance() {
    stop();
    processData.unprepare();
    if (separateController && controllerPtr) {
        auto componentConnection = U::cast<IConnectionPoint>(componentPtr);
        auto controllerConnection = U::cast<IConnectionPoint>(controllerPtr);
        if (componentConnection && controllerConnection) {
            componentConnection->disconnect(controllerConnection);
            controllerConnection->disconnect(componentConnection);
        }
        controllerPtr->terminate();
    }
    // These references go before the component is terminated. componentPtr still keeps the object
    // alive for that call.
    controllerPtr = nullptr;
    processorPtr = nullptr;
    if (componentPtr)
        componentPtr->terminate();
    componentPtr = nullptr;
    // The module goes last: it unloads the code of everything above.
    modulePtr = nullptr;
    // Reset by hand after the module, because the order of the members alone would destroy the
    // host context while the plug-in's code is still loaded.
    hostContext.reset();
}

// Follows the order VST3 asks for: buses and setup while inactive, then setActive, then
// setProcessing. That is why a running instance is stopped first, and why start can be called
// again with other settings.
bool PluginInstance::start(double sampleRate, int32 maxBlock, int32 sampleSize, int32 channels,
                           std::string& error) {
    stop();
    if (channels != 1 && channels != 2) {
        error = "only mono and stereo can be processed";
        return false;
    }
    SpeakerArrangement in = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement out = in;
    if (processorPtr->setBusArrangements(&in, 1, &out, 1) != kResultTrue) {
        error = info.name() + " refused the " + (channels == 1 ? "mono" : "stereo") + " buses";
        return false;
    }
    if (processorPtr->canProcessSampleSize(sampleSize) != kResultTrue) {
        error = info.name() + " cannot process " + (sampleSize == kSample64 ? "64" : "32") +
                "-bit samples";
        return false;
    }
    ProcessSetup setup{kOffline, sampleSize, maxBlock, sampleRate};
    if (processorPtr->setupProcessing(setup) != kResultOk) {
        error = info.name() + " refused the processing setup";
        return false;
    }
    if (componentPtr->setActive(true) != kResultOk) {
        error = info.name() + " refused to activate";
        return false;
    }
    // Set as soon as activation succeeds, so that stop undoes it even when a later step fails. If
    // prepare fails below, the plug-in stays active until the next start, stop or the destructor.
    active = true;
    // Optional for the plug-in: kNotImplemented is as good as kResultOk.
    processing = processorPtr->setProcessing(true) == kResultOk;
    if (!processData.prepare(*componentPtr, maxBlock, sampleSize)) {
        error = "cannot prepare process buffers";
        return false;
    }
    processData.processMode = kOffline;
    return true;
}

// Reverses the last two steps of start. The flags record what succeeded, so a second call, or one
// on an instance that load gave up on, does nothing and touches no null pointer.
void PluginInstance::stop() {
    if (processing)
        processorPtr->setProcessing(false);
    processing = false;
    if (active)
        componentPtr->setActive(false);
    active = false;
}

std::optional<ParamID> PluginInstance::findParameter(std::string_view idOrTitle) const {
    const int32 count = controllerPtr->getParameterCount();
    // IDs are chosen by the plug-in and need not match the indices 0 to count - 1, so the list has
    // to be searched.
    auto has = [&](ParamID id) {
        for (int32 i = 0; i < count; ++i) {
            ParameterInfo parameter{};
            if (controllerPtr->getParameterInfo(i, parameter) == kResultOk && parameter.id == id)
                return true;
        }
        return false;
    };
    // A leading digit sends the text to the number reading first. A title such as "2nd Gain" fails
    // the end test, and a number that is no parameter's ID fails has; both go on to the title
    // search.
    if (!idOrTitle.empty() && std::isdigit(static_cast<unsigned char>(idOrTitle.front()))) {
        const std::string text(idOrTitle);
        char* end = nullptr;
        errno = 0;
        const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
        // The range is checked before the cast, which would otherwise turn 4294967297 into ID 1.
        if (errno == 0 && end && *end == '\0' && number <= 0xFFFFFFFFull &&
            has(static_cast<ParamID>(number)))
            return static_cast<ParamID>(number);
    }
    // The first match that ignores case is kept aside until all titles have been seen. With "GAIN"
    // before "Gain", asking for "Gain" gives the second and "gain" the first.
    std::optional<ParamID> caseless;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo parameter{};
        if (controllerPtr->getParameterInfo(i, parameter) != kResultOk)
            continue;
        const std::string title = StringConvert::convert(parameter.title);
        if (title == idOrTitle)
            return parameter.id;
        if (!caseless && equalIgnoringCase(title, idOrTitle))
            caseless = parameter.id;
    }
    return caseless;
}

std::optional<double> PluginInstance::valueFromText(ParamID id, const std::string& text) const {
    String128 wide{};
    const std::u16string converted = StringConvert::convert(text);
    // At most 127 of the 128 units are copied, so the zero that ends the text stays in place.
    // Longer text is cut.
    const std::size_t length = std::min(converted.size(), std::size(wide) - 1);
    std::copy_n(converted.begin(), length, wide);
    ParamValue value = 0.0;
    if (controllerPtr->getParamValueByString(id, wide, value) != kResultTrue)
        return std::nullopt;
    return value;
}

std::string PluginInstance::textOfValue(ParamID id, double normalized) const {
    String128 text{};
    if (controllerPtr->getParamStringByValue(id, normalized, text) != kResultTrue)
        return {};
    // Ends the text even if the plug-in filled the whole array, as the conversion reads up to a
    // zero.
    text[std::size(text) - 1] = 0;
    return StringConvert::convert(text);
}

bool PluginInstance::restoreState(const std::vector<char>& bytes, std::string& error) {
    MemoryStream stream;
    if (!bytes.empty())
        stream.write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), nullptr);
    // Writing left the position at the end, where setState would find nothing to read. Empty input
    // still reaches the component, as an empty stream.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    if (componentPtr->setState(&stream) != kResultOk) {
        error = info.name() + " refused the state";
        return false;
    }
    // The component has moved the position by reading, and the controller needs the same bytes
    // from the start.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    // A controller that keeps no copy of the component's state may answer kNotImplemented.
    const tresult controllerResult = controllerPtr->setComponentState(&stream);
    if (controllerResult != kResultOk && controllerResult != kNotImplemented) {
        error = info.name() + "'s controller refused the state";
        return false;
    }
    return true;
}

bool PluginInstance::saveState(std::vector<char>& bytes, std::string& error) const {
    MemoryStream stream;
    if (componentPtr->getState(&stream) != kResultOk) {
        error = info.name() + " could not write its state";
        return false;
    }
    // Replaces what the vector held. On failure above it is left untouched.
    bytes.assign(stream.getData(), stream.getData() + stream.getSize());
    return true;
}

void PluginInstance::queueParameter(ParamID id, double normalized) {
    int32 index = 0;
    // A second change to the same ID before the next block lands in the same queue at the same
    // offset and replaces the first value. If no queue is given, the change is dropped.
    if (IParamValueQueue* queue = inputChanges.addParameterData(id, index))
        queue->addPoint(0, normalized, index);
}

tresult PluginInstance::processBlock(int32 frames) {
    processData.numSamples = frames;
    processData.inputParameterChanges = &inputChanges;
    const tresult result = processorPtr->process(processData);
    // Cleared even when process fails, so that a change is not sent again with the next block.
    inputChanges.clearQueue();
    return result;
}

} // namespace trv::host
