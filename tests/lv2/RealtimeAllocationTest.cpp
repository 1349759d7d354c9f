// run() on the audio thread must not allocate, whatever the control ports do between blocks.
#include "AllocationWatch.h"
#include "LilvInstance.h"
#include "LilvPlugin.h"
#include "PluginUris.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trv::lv2::test {
namespace {

using trv::test::AllocationWatch;

TEST(Lv2RealtimeAllocation, TheWatchSeesTheBinarysAllocations) {
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    const LilvPlugin* plugin = bundle.plugin(kStereoUri);
    ASSERT_NE(plugin, nullptr);
    AllocationWatch watch;
    LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
    ASSERT_NE(instance, nullptr);
    lilv_instance_free(instance);
    // The plug-in's own operator new and delete of its instance reach the program's functions.
    EXPECT_GE(watch.count(), 2);
}

TEST(Lv2RealtimeAllocation, RunAllocatesNothing) {
    constexpr std::size_t kBlock = 512;
    LilvBundle bundle{ZTV_TEST_LV2_BUNDLE};
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const LilvPlugin* plugin = bundle.plugin(channels == 2 ? kStereoUri : kMonoUri);
        ASSERT_NE(plugin, nullptr);
        Instance instance(plugin, channels, 48000.0);
        ASSERT_NE(instance.instance, nullptr);
        std::vector<std::vector<float>> in(channels, std::vector<float>(kBlock));
        std::vector<std::vector<float>> out = in;
        for (int c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < kBlock; ++i)
                in[c][i] = static_cast<float>(0.8 * std::sin(0.01 * i + c));
            lilv_instance_connect_port(instance.instance, audioInputPort(c), in[c].data());
            lilv_instance_connect_port(instance.instance, audioOutputPort(c, channels),
                                       out[c].data());
        }
        long counted = 0;
        for (int block = 0; block < 60; ++block) {
            // Every port moves across its range, toggles included, so fades, bypass and the
            // lo-fi path all start and end inside the watched blocks.
            for (std::uint32_t port = 0; port < kControlInputCount; ++port)
                instance.controls[port] = portValueOf(port, ((block + port) % 7) / 6.0);
            AllocationWatch watch;
            lilv_instance_run(instance.instance, block % 10 == 9 ? 0 : kBlock);
            counted += watch.count();
        }
        EXPECT_EQ(counted, 0);
    }
}

} // namespace
} // namespace trv::lv2::test
