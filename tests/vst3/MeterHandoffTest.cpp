// The meter reading published after every block: its value and mode code rules, the counter
// around it, and the reader's attempts.
#include "ComponentDriver.h"
#include "ComponentTestAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kModuleOn = idOf(trv::Parameter::moduleOn),
                  kMeterMode = idOf(trv::Parameter::meterMode);

// The integer division drops the fraction of a millisecond, so 1999999 ns gives 1. Published times
// are compared with this clock at the same whole-millisecond resolution, which is why the bounds
// in the counter test allow equality.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           1000000;
}

// Reading succeeds even now: the reader returns the initial values instead of failing. A time of 0
// is what marks them as unpublished, and mode code -1 stands for no mode.
TEST(MeterHandoff, NothingIsPublishedBeforeTheFirstBlock) {
    ComponentDriver host;
    const auto reading = host.component->readMeter();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->timeMs, 0);
    EXPECT_EQ(reading->modeCode, -1);
    EXPECT_EQ(reading->valueDb, 0.0);
}

// Each case runs `warmUp` blocks of signal in mode In (so that the level meter holds a level),
// then applies its settings and runs one block of `amplitude`.
TEST(MeterHandoff, ValueAndModeCodeFollowModeBypassAndModuleOn) {
    enum class Expect { zero, level, reduction };
    const struct {
        const char* name;
        double meterMode, moduleOn, bypass, amplitude;
        int warmUp;
        std::int32_t code;
        Expect value;
    } cases[] = {
        {"gain reduction", 0.5, 1.0, 0.0, 0.9, 0, 1, Expect::reduction},
        {"gain reduction, Module On off", 0.5, 0.0, 0.0, 0.9, 0, 1, Expect::zero},
        {"gain reduction, bypassed", 0.5, 1.0, 1.0, 0.9, 4, 1, Expect::zero},
        {"in", 0.0, 1.0, 0.0, 0.5, 0, 0, Expect::level},
        {"in, bypassed: the held level of no mode", 0.0, 1.0, 1.0, 0.5, 4, -1, Expect::level},
        {"out", 1.0, 1.0, 0.0, 0.5, 0, 2, Expect::level},
        {"out, bypassed", 1.0, 1.0, 1.0, 0.5, 4, -1, Expect::level},
        {"in, silence from a cleared meter: the floor", 0.0, 1.0, 0.0, 0.0, 0, 0, Expect::level},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentDriver host;
        Component& component = *host.component;
        host.queue(kMeterMode, 0.0);
        for (int block = 0; block < c.warmUp; ++block)
            ASSERT_EQ(host.run(256, 0.5), kResultOk);
        // With warmUp 0 no block has run yet, so both meter mode values are queued ahead of the
        // single block, and the later one has to win. After a warm-up the bypassed cases find a
        // level already held in the meter.
        host.queue(kMeterMode, c.meterMode);
        host.queue(kModuleOn, c.moduleOn);
        host.queue(kBypassId, c.bypass);
        ASSERT_EQ(host.run(256, c.amplitude), kResultOk);

        const auto reading = component.readMeter();
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->modeCode, c.code);
        const trv::Processor& processor = ComponentTestAccess::processor(component);
        const double level = processor.state().levelMeter;
        switch (c.value) {
        case Expect::zero:
            EXPECT_EQ(reading->valueDb, 0.0);
            break;
        case Expect::level:
            // The expected value is computed from the processor's own level, limited below at
            // 0.000001, which gives 20 * log10(0.000001) = -120 dB for silence. The -60 dB check
            // keeps a signal case from passing with a meter that never moved.
            EXPECT_EQ(reading->valueDb, 20.0 * std::log10(std::max(level, 0.000001)));
            if (c.amplitude == 0.0)
                EXPECT_EQ(reading->valueDb, -120.0);
            else
                EXPECT_GT(reading->valueDb, -60.0);
            break;
        case Expect::reduction:
            EXPECT_EQ(reading->valueDb, 20.0 * processor.meterNeedle());
            EXPECT_GT(reading->valueDb, 0.0);
            break;
        }
    }
}

TEST(MeterHandoff, EveryProcessedBlockAndOnlySuchABlockAdvancesTheCounterByTwo) {
    ComponentDriver host;
    Component& component = *host.component;
    auto& counter = ComponentTestAccess::meterSequence(component);
    std::int64_t lastTime = 0;
    for (int block = 0; block < 5; ++block) {
        // The counter is odd while a write is in progress and even once it is finished, so a
        // complete write adds two. Only the difference is checked, not the starting value.
        const std::uint64_t before = counter.load();
        const std::int64_t earliest = nowMs();
        ASSERT_EQ(host.run(64), kResultOk);
        const std::int64_t latest = nowMs();
        EXPECT_EQ(counter.load(), before + 2);
        const auto reading = component.readMeter();
        ASSERT_TRUE(reading);
        EXPECT_GE(reading->timeMs, std::max(earliest, lastTime));
        EXPECT_LE(reading->timeMs, latest);
        lastTime = reading->timeMs;
    }
    const std::uint64_t settled = counter.load();
    // Neither a block of zero samples nor a refused one may publish, so the counter must stay
    // where it was. The output count is put back afterwards to leave the driver's data valid.
    EXPECT_EQ(host.run(0), kResultOk);
    host.data.numOutputs = 0;
    EXPECT_EQ(host.run(64), kResultFalse);
    host.data.numOutputs = 1;
    EXPECT_EQ(counter.load(), settled);
}

// A reader that only ever finds a write in progress gives up after its attempts; one that finds
// the counter even again gets the reading.
TEST(MeterHandoff, TheReaderDiscardsCopiesTakenDuringAWrite) {
    ComponentDriver host;
    Component& component = *host.component;
    ASSERT_EQ(host.run(64), kResultOk);
    auto& counter = ComponentTestAccess::meterSequence(component);
    // Imitates a writer stopped halfway: the counter turns odd and nothing else runs to change it,
    // so every attempt fails and readMeter returns empty. The second increment makes it even again
    // without touching the data, so the reading returned is the one from the block above,
    // recognizable by its non-zero time.
    counter.fetch_add(1);
    EXPECT_FALSE(component.readMeter());
    counter.fetch_add(1);
    const auto reading = component.readMeter();
    ASSERT_TRUE(reading);
    EXPECT_NE(reading->timeMs, 0);
}

} // namespace
} // namespace trv::vst3::test
