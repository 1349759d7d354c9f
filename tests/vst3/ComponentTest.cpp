// The factory entry and the component, linked directly: reference counts, the object type
// queries and the results of the calls that change nothing.
#include "Component.h"
#include "ComponentUID.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "public.sdk/source/main/pluginfactory.h"

#include <gtest/gtest.h>

#include <limits>

// Each call hands the caller a reference that it must release.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace trv::vst3 {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The counts are exact, so this holds only while nothing else in the process keeps a factory
// reference. The two calls leave 2, addRef makes 3, and the three releases bring it to 2, 1 and 0.
TEST(PluginFactory, RepeatedCallsShareOneFactoryWithOneClass) {
    IPluginFactory* first = GetPluginFactory();
    ASSERT_NE(first, nullptr);
    IPluginFactory* second = GetPluginFactory();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->countClasses(), 1);
    // Two references are held now: one more and one less show the count.
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u);
    // The last release destroys the factory, which clears this global. Otherwise the next call
    // would hand out a dangling pointer.
    EXPECT_EQ(gPluginFactory, nullptr);

    // A new factory after the last release registers the class again, and only once.
    IPluginFactory* third = GetPluginFactory();
    EXPECT_EQ(third->countClasses(), 1);
    third->release();
}

TEST(PluginFactory, ClassInfoNamesTheComponent) {
    // owned takes over the reference the call returned without adding another, so the factory is
    // released when the test ends.
    IPtr<IPluginFactory> factory = owned(GetPluginFactory());
    FUnknownPtr<IPluginFactory2> factory2(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 info;
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.category, kVstAudioEffectClass);
    EXPECT_STREQ(info.name, "Zel TorVex");
    EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(info.vendor, "");
    EXPECT_STREQ(info.version, "1.0.0");
    EXPECT_STREQ(info.sdkVersion, kVstVersionString);
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
    // No flags means kDistributable is unset: processor and controller are one object here and
    // cannot be run apart.
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_TRUE(FUID::fromTUID(info.cid) == kComponentUID);
    PFactoryInfo factoryInfo;
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "ZELVANE AUDIO");
    EXPECT_STREQ(factoryInfo.url, "");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, PFactoryInfo::kUnicode);
}

// Releasing a to zero must leave b usable, which its own release to zero then shows.
TEST(PluginFactory, EveryInstanceIsIndependentAndHeldOnce) {
    IPtr<IPluginFactory> factory = owned(GetPluginFactory());
    TUID cid;
    kComponentUID.toTUID(cid);
    IAudioProcessor* a = nullptr;
    IAudioProcessor* b = nullptr;
    ASSERT_EQ(factory->createInstance(cid, IAudioProcessor::iid, reinterpret_cast<void**>(&a)),
              kResultOk);
    ASSERT_EQ(factory->createInstance(cid, IAudioProcessor::iid, reinterpret_cast<void**>(&b)),
              kResultOk);
    EXPECT_NE(a, b);
    // The caller holds the only reference.
    EXPECT_EQ(a->addRef(), 2u);
    EXPECT_EQ(a->release(), 1u);
    EXPECT_EQ(a->release(), 0u);
    EXPECT_EQ(b->release(), 0u);

    // The context is an address with no object behind it, so createInstance has to succeed without
    // reading through it.
    FUnknown* direct = Component::createInstance(reinterpret_cast<void*>(0x1234));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->release(), 0u);
}

// isA matches the exact class only. isTypeOf also climbs to the base classes, but only when its
// second argument is true, so the same base name is accepted with true and refused with false.
TEST(Component, ReportsItsTypeAndItsBaseTypes) {
    IPtr<Component> component = owned(new Component());
    EXPECT_TRUE(component->isA("Component"));
    EXPECT_FALSE(component->isA("SingleComponentEffect"));
    for (const char* base : {"SingleComponentEffect", "EditControllerEx1", "EditController",
                             "ComponentBase", "FObject"})
        EXPECT_TRUE(component->isTypeOf(base, true)) << base;
    EXPECT_FALSE(component->isTypeOf("SingleComponentEffect", false));
    EXPECT_TRUE(component->isTypeOf("Component", false));
}

TEST(Component, AnswersEveryInterfaceItImplements) {
    IPtr<Component> component = owned(new Component());
    const TUID* interfaces[] = {&FUnknown::iid.toTUID(),
                                &IPluginBase::iid.toTUID(),
                                &IComponent::iid.toTUID(),
                                &IAudioProcessor::iid.toTUID(),
                                &IEditController::iid.toTUID(),
                                &IEditController2::iid.toTUID(),
                                &IUnitInfo::iid.toTUID(),
                                &IConnectionPoint::iid.toTUID(),
                                &IProcessContextRequirements::iid.toTUID()};
    for (const TUID* iid : interfaces) {
        void* object = nullptr;
        ASSERT_EQ(component->queryInterface(*iid, &object), kResultOk);
        ASSERT_NE(object, nullptr);
        // A successful query adds a reference, which is given back so that the IPtr stays the only
        // owner. The cast works for each interface because they all begin with FUnknown's methods.
        static_cast<FUnknown*>(object)->release();
    }
    // Starts out non-null, so the null seen afterwards proves that the failed query wrote it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(component->queryInterface(IPluginFactory::iid.toTUID(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(Component, FixedAnswers) {
    IPtr<Component> component = owned(new Component());
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(component->setActive(false), kResultOk);
    EXPECT_EQ(component->setProcessing(true), kNotImplemented);
    EXPECT_EQ(component->getLatencySamples(), 0u);
    EXPECT_EQ(component->getTailSamples(), 0u);
    // kSample32 is 0 and kSample64 is 1, so 2 and -1 probe just past either end.
    const struct {
        int32 size;
        tresult result;
    } sizes[] = {
        {kSample32, kResultTrue}, {kSample64, kResultTrue}, {2, kResultFalse}, {-1, kResultFalse}};
    for (const auto& s : sizes)
        EXPECT_EQ(component->canProcessSampleSize(s.size), s.result) << s.size;
    // Only the sample size, 5, is invalid; the other fields are ordinary, so the refusal must come
    // from it.
    ProcessSetup setup{kRealtime, 5, 512, 48000.0};
    EXPECT_EQ(component->setupProcessing(setup), kResultFalse);
}

// A second initialize that ran its setup again would add to what is there, giving 20 parameters
// and two input buses. terminate has to remove both kinds, leaving zero of each.
TEST(Component, InitializeTwiceKeepsTheFirstSetup) {
    IPtr<Component> component = owned(new Component());
    IPtr<FObject> hostContext = owned(new FObject());
    ASSERT_EQ(component->initialize(hostContext), kResultOk);
    EXPECT_EQ(component->getParameterCount(), 10);
    EXPECT_EQ(component->initialize(hostContext), kResultFalse);
    EXPECT_EQ(component->getParameterCount(), 10);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->getParameterCount(), 0);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0);
}

// Finite values are clamped to 0..1, so 1.5 is reported as 1.0, while NaN and infinity both become
// 0.0, not the nearest limit. The comparison is exact: 0.3 must come back as the same double,
// which a trip through float would alter. Bypass keeps 0.7 and is not snapped to on or off.
TEST(Component, SetParamNormalizedStoresTheClampedValueForKnownIds) {
    IPtr<Component> component = owned(new Component());
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const struct {
        ParamID id;
        double sent, reported;
        tresult result;
    } cases[] = {
        {5, 0.3, 0.3, kResultTrue},
        {5, 1.5, 1.0, kResultTrue},
        {6, std::numeric_limits<double>::quiet_NaN(), 0.0, kResultTrue},
        {6, std::numeric_limits<double>::infinity(), 0.0, kResultTrue},
        {kBypassId, 0.7, 0.7, kResultTrue},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(component->setParamNormalized(c.id, c.sent), c.result);
        EXPECT_EQ(component->getParamNormalized(c.id), c.reported);
    }
    // No parameter has id 8: the write is refused and a read gives 0.0.
    EXPECT_EQ(component->setParamNormalized(8, 0.5), kResultFalse);
    EXPECT_EQ(component->getParamNormalized(8), 0.0);
    component->terminate();
}

// The parameters exist only after initialize, so the write finds nothing to set. The read still
// answers, with the default of the mix slot, which is what id 5 stands for. terminate is not
// called because initialize never ran.
TEST(Component, BeforeInitializeSettingAValueIsRefusedAndChangesNothing) {
    IPtr<Component> component = owned(new Component());
    EXPECT_EQ(component->setParamNormalized(5, 0.3), kResultFalse);
    EXPECT_EQ(component->getParamNormalized(5), kRuntimeDefaults[trv::Parameter::mix]);
}

} // namespace
} // namespace trv::vst3
