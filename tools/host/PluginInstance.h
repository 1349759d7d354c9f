#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/hosting/parameterchanges.h"
#include "public.sdk/source/vst/hosting/processdata.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trv::host {

// One effect of a VST3 bundle, hosted the way a host does it: the bundle loaded through the SDK's
// module loader, the first audio effect class created from its factory and initialized with a host
// context, buses arranged, processing set up and switched on. Owns everything it created and takes
// it down in the reverse order.
class PluginInstance {
public:
    // Null with `error` set when the bundle cannot be loaded or has no usable effect class.
    static std::unique_ptr<PluginInstance> load(const std::string& bundlePath, std::string& error);

    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const { return componentPtr.get(); }
    Steinberg::Vst::IAudioProcessor* audioProcessor() const { return processorPtr.get(); }
    Steinberg::Vst::IEditController* controller() const { return controllerPtr.get(); }
    const VST3::Hosting::Module& module() const { return *modulePtr; }
    const VST3::Hosting::ClassInfo& classInfo() const { return info; }

    // Arranges one input and one output bus of `channels` (1 or 2), sets up processing at the
    // given rate, block size and sample size, activates and starts processing, and sizes
    // processData with buffers of `maxBlock` frames. False with `error` set when refused.
    bool start(double sampleRate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize,
               Steinberg::int32 channels, std::string& error);
    // Processing off and inactive; done by the destructor as well.
    void stop();

    // A parameter ID by decimal or 0x-hex number, or by title (exact first, then ignoring case).
    std::optional<Steinberg::Vst::ParamID> findParameter(std::string_view idOrTitle) const;

    // The plug-in's own reading of `text` (UTF-8) as a value of parameter `id`, through
    // getParamValueByString; nothing when it does not understand the text.
    std::optional<double> valueFromText(Steinberg::Vst::ParamID id, const std::string& text) const;
    // The plug-in's text for a value of parameter `id` (UTF-8); empty when it has none.
    std::string textOfValue(Steinberg::Vst::ParamID id, double normalized) const;

    // Hands saved state bytes back as a host does when it loads a project: the component's
    // setState, then the controller's setComponentState. False with `error` set when refused.
    bool restoreState(const std::vector<char>& bytes, std::string& error);
    // The component's state as a host saves it. False with `error` set when it cannot be written.
    bool saveState(std::vector<char>& bytes, std::string& error) const;

    // Runs one block of `frames` (at most the started block size) over processData's buffers with
    // the queued parameter changes, which are then cleared.
    Steinberg::tresult processBlock(Steinberg::int32 frames);

    // Queues a parameter change at offset 0 of the next block.
    void queueParameter(Steinberg::Vst::ParamID id, double normalized);

    Steinberg::Vst::HostProcessData processData;
    Steinberg::Vst::ParameterChanges inputChanges{16};

private:
    PluginInstance() = default;

    VST3::Hosting::Module::Ptr modulePtr;
    VST3::Hosting::ClassInfo info;
    // The SDK's host application is not reference counted: it lives as long as this instance.
    std::unique_ptr<Steinberg::Vst::HostApplication> hostContext;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
    bool separateController = false;
    bool active = false;
    bool processing = false;
};

} // namespace trv::host
