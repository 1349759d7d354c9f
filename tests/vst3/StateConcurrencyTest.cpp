// State reads on the main thread while the audio thread processes: run under ThreadSanitizer
// (label tsan) this shows that nothing is shared without synchronisation, and in any build that
// every restored state reaches the processor whole, never mixed with another.
#include "ComponentDriver.h"
#include "ComponentTestAccess.h"
#include "StateRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

constexpr int kStates = 2000;

// State k: Mix names it, every other slot is derived from it, Bypass and Module On alternate.
RuntimeValues stateValues(int k) {
    RuntimeValues values{};
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        values.store(slot, ((k * 37 + static_cast<int>(slot) * 11) % 97) / 96.0);
    values[trv::Parameter::mix] = k / double(kStates + 1);
    values[trv::Parameter::bypass] = k % 3 == 0 ? 0.75 : 0.25;
    values[trv::Parameter::moduleOn] = k % 2 == 0 ? 1.0 : 0.0;
    return values;
}

// The state whose values the processor holds, or -1 when they are not exactly one state's.
int stateInProcessor(const Component& component) {
    const trv::Parameters& p = ComponentTestAccess::processor(component).parameters();
    const int k = static_cast<int>(std::lround(p.mix * (kStates + 1)));
    const RuntimeValues v = stateValues(k);
    const bool whole = p.mix == v[trv::Parameter::mix] && p.gain == v[trv::Parameter::gain] &&
                       p.body == v[trv::Parameter::body] && p.slay == v[trv::Parameter::slay] &&
                       p.loFi == v[trv::Parameter::loFi] &&
                       p.moduleOn == v[trv::Parameter::moduleOn] &&
                       p.inputGain == v[trv::Parameter::inputGain] &&
                       p.meterMode == v[trv::Parameter::meterMode] &&
                       p.bypass == (v[trv::Parameter::bypass] >= 0.5);
    for (std::size_t slot = 0; whole && slot < kParameterCount; ++slot) {
        if (ComponentTestAccess::processorValue(component, slot) != v.load(slot))
            return -1;
    }
    return whole ? k : -1;
}

TEST(StateConcurrency, StatesRestoredDuringProcessingReachTheProcessorWhole) {
    ComponentDriver host;
    Component& component = *host.component;
    ASSERT_EQ(restoreState(component, stateRecord(slotEntries(stateValues(0)))), kResultOk);
    ASSERT_EQ(host.run(64), kResultOk);
    ASSERT_EQ(stateInProcessor(component), 0);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<int> applied{0};
    std::atomic<int> mixed{0};
    std::thread audio([&] {
        int block = 0;
        while (!stop.load()) {
            // Now and then an empty block, which takes a state too.
            host.run(++block % 5 == 0 ? 0 : 64);
            const int k = stateInProcessor(component);
            if (k < 0)
                mixed.fetch_add(1);
            else
                applied.store(k);
            blocks.fetch_add(1);
        }
    });

    for (int k = 1; k <= kStates; ++k) {
        const Bytes record = stateRecord(slotEntries(stateValues(k)));
        ASSERT_EQ(restoreState(component, record), kResultOk);
        EXPECT_EQ(savedState(component), record);
        // The second block to start after the restore returned has certainly taken it.
        const long returnedAt = blocks.load();
        while (blocks.load() < returnedAt + 2)
            std::this_thread::yield();
        EXPECT_EQ(applied.load(), k);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
} // namespace trv::vst3::test
