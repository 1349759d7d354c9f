// The DSP binary's one export: the descriptors of the stereo and the mono plug-in.
#include "Plugin.h"
#include "PluginUris.h"

#include <lv2/core/lv2.h>

#include <new>

namespace {

// The channel count is a template argument so that each descriptor gets its own function with the
// signature LV2 prescribes.
template <int kChannels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0.0))
        return nullptr;
    // A failed allocation becomes null, which tells the host that there is no instance.
    return new (std::nothrow) trv::lv2::Plugin(rate, kChannels);
}

trv::lv2::Plugin* plugin(LV2_Handle handle) {
    return static_cast<trv::lv2::Plugin*>(handle);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    plugin(handle)->connect(port, data);
}

void activate(LV2_Handle handle) {
    plugin(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames) {
    plugin(handle)->run(frames);
}

void cleanup(LV2_Handle handle) {
    delete plugin(handle);
}

const void* extensionData(const char*) {
    return nullptr;
}

// The null is the optional deactivate callback; activate() resets the processor before the next
// start.
const LV2_Descriptor kDescriptors[] = {
    {trv::lv2::kStereoUri, instantiate<2>, connectPort, activate, run, nullptr, cleanup,
     extensionData},
    {trv::lv2::kMonoUri, instantiate<1>, connectPort, activate, run, nullptr, cleanup,
     extensionData},
};

} // namespace

// Hosts count up from 0 until they get null: here 0 is stereo, 1 mono, and 2 ends the list.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < std::size(kDescriptors) ? &kDescriptors[index] : nullptr;
}
