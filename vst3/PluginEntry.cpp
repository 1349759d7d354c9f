// The bundle's exported factory and the module hooks the bundle entry calls.
#include "Component.h"
#include "ComponentUID.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/main/pluginfactory.h"

using namespace Steinberg;

// Gives the bundle its one plug-in class: the first GetPluginFactory call builds the shared
// factory and registers the class description with Component's create function, while both module
// hooks report success without doing any work.
bool InitModule() {
    return true;
}

bool DeinitModule() {
    return true;
}

namespace {

const PFactoryInfo kFactoryInfo("ZELVANE AUDIO", "", "", PFactoryInfo::kUnicode);

const PClassInfo2& classInfo() {
    static const PClassInfo2 info = [] {
        TUID cid = INLINE_UID_FROM_FUID(trv::vst3::kComponentUID);
        return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Zel TorVex", 0,
                           Vst::PlugType::kFxDynamics, "", "1.0.0", kVstVersionString);
    }();
    return info;
}

} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    // The new factory's first reference goes to the caller, so this path needs no addRef;
    // registration copies the description.
    gPluginFactory = new CPluginFactory(kFactoryInfo);
    gPluginFactory->registerClass(&classInfo(), trv::vst3::Component::createInstance, nullptr);
    return gPluginFactory;
}
