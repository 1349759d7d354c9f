// process() on the audio thread must not allocate.
#include "AllocationWatch.h"
#include "HostHarness.h"

namespace trv::vst3::test {
namespace {

using trv::test::AllocationWatch;

using namespace Steinberg;
using namespace Steinberg::Vst;

// The plug-in binary's file name, as the loader knows it once the bundle is loaded.
constexpr const char* kBundleLibrary = "ZelTorVex.vst3";

TEST(RealtimeAllocation, TheWatchSeesAllocationsFromTheProgram) {
    AllocationWatch watch;
    // Through a volatile pointer, so that the pair is not optimised away.
    int* volatile p = new int(3);
    delete p;
    // Two through operator new and delete, and without sanitizers also the malloc and free below.
    EXPECT_GE(watch.count(), 2);
}

// The bundle's own allocations are seen too: creating a component allocates in the bundle
// only, through the factory's raw interface.
TEST(RealtimeAllocation, TheWatchSeesAllocationsFromTheBundle) {
    auto plugin = loadBundle();
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(AllocationWatch::watchLibrary(kBundleLibrary));
    IPluginFactory* factory = plugin->module().getFactory().get();
    ASSERT_TRUE(factory);
    const TUID& cid = plugin->classInfo().ID().data();
    void* object = nullptr;
    long counted = 0;
    {
        AllocationWatch watch;
        ASSERT_EQ(factory->createInstance(cid, IComponent::iid, &object), kResultOk);
        counted = watch.count();
    }
    ASSERT_TRUE(object);
    static_cast<IComponent*>(object)->release();
    EXPECT_GE(counted, 1);
}

TEST(RealtimeAllocation, ProcessAllocatesNothing) {
    constexpr int32 kBlock = 512;
    for (int channels : {1, 2}) {
        for (int32 sampleSize : {kSample32, kSample64}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, sample size " << sampleSize);
            auto plugin = startBundle(channels, sampleSize, kBlock);
            ASSERT_TRUE(plugin);
            ASSERT_TRUE(AllocationWatch::watchLibrary(kBundleLibrary));
            auto& data = plugin->processData;
            for (int32 c = 0; c < channels; ++c) {
                for (int32 i = 0; i < kBlock; ++i) {
                    const double x = 0.8 * std::sin(0.01 * i + c);
                    if (sampleSize == kSample64)
                        data.inputs[0].channelBuffers64[c][i] = x;
                    else
                        data.inputs[0].channelBuffers32[c][i] = float(x);
                }
            }
            data.numSamples = kBlock;
            data.inputParameterChanges = &plugin->inputChanges;
            // Queues are filled before the watch: only the plug-in's side is under test.
            ParamID ids[] = {0, 1, 2, 3, 4, 5, 6, 7, kBypassId, kPresetId};
            std::vector<char> state;
            std::string error;
            ASSERT_TRUE(plugin->saveState(state, error)) << error;
            long counted = 0;
            for (int block = 0; block < 40; ++block) {
                plugin->inputChanges.clearQueue();
                for (ParamID id : ids) {
                    int32 index = 0;
                    IParamValueQueue* queue = plugin->inputChanges.addParameterData(id, index);
                    queue->addPoint(0, (block % 7) / 6.0, index);
                    queue->addPoint(kBlock / 2, ((block + 3) % 7) / 6.0, index);
                }
                data.numSamples = block % 10 == 9 ? 0 : kBlock;
                // A restored state is taken by the next block, which must not allocate either.
                if (block % 4 == 1) {
                    std::string error;
                    ASSERT_TRUE(plugin->restoreState(state, error)) << error;
                }
                AllocationWatch watch;
                plugin->audioProcessor()->process(data);
                counted += watch.count();
            }
            EXPECT_EQ(counted, 0);
        }
    }
}

} // namespace
} // namespace trv::vst3::test
