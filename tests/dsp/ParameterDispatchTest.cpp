// What both plug-in formats do with their values: send one to the processor by ID, apply every
// slot with the Module On rule, and keep one value per slot in the parameter table's order.
#include "ParameterDispatch.h"
#include "Processor.h"
#include "RuntimeValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace trv {
namespace {

TEST(ParameterDispatch, EachIdReachesItsSetterAndNoOther) {
    const Processor fresh(44100.0);
    Processor p(44100.0);
    // The preset ID and unknown IDs must be ignored. A value of 1.0 would switch bypass on if the
    // preset ID were routed there.
    forwardToProcessor(p, kPresetId, 1.0);
    forwardToProcessor(p, 8, 0.3); // no such parameter
    forwardToProcessor(p, 0x12345678, 0.3);
    EXPECT_EQ(p.parameters().mix, fresh.parameters().mix);
    EXPECT_EQ(p.parameters().meterMode, fresh.parameters().meterMode);
    EXPECT_FALSE(p.parameters().bypass);

    // Bypass is a switch with its threshold at 0.5, which itself counts as on.
    forwardToProcessor(p, kBypassId, 0.5);
    EXPECT_TRUE(p.parameters().bypass);
    forwardToProcessor(p, kBypassId, 0.4999);
    EXPECT_FALSE(p.parameters().bypass);

    // Each value differs from the parameter's default, so a call that did nothing would fail;
    // body, which is not sent, must still match the fresh processor.
    forwardToProcessor(p, idOf(Parameter::mix), 0.25);
    forwardToProcessor(p, idOf(Parameter::meterMode), 0.0);
    forwardToProcessor(p, idOf(Parameter::gain), 0.5);
    EXPECT_EQ(p.parameters().mix, 0.25);
    EXPECT_EQ(p.parameters().meterMode, 0.0);
    EXPECT_EQ(p.parameters().gain, 0.5);
    EXPECT_EQ(p.parameters().body, fresh.parameters().body);
}

TEST(ParameterDispatch, EverySlotInOrderAndModuleOnOnlyWhenAsked) {
    std::vector<std::uint32_t> all, withoutModuleOn;
    // The callback receives a slot index, not an ID. The two differ because preset and bypass come
    // first: slot 2 holds ID 0.
    forEachSlotToApply(true, [&](std::size_t slot) { all.push_back(kParameterIds[slot]); });
    forEachSlotToApply(false,
                       [&](std::size_t slot) { withoutModuleOn.push_back(kParameterIds[slot]); });
    const std::uint32_t prst = kPresetId, bpas = kBypassId;
    EXPECT_EQ(all, (std::vector<std::uint32_t>{prst, bpas, 0, 1, 2, 3, 4, 5, 6, 7}));
    // Passing false drops just ID 4, Module On, and keeps the order of the rest.
    EXPECT_EQ(withoutModuleOn, (std::vector<std::uint32_t>{prst, bpas, 0, 1, 2, 3, 5, 6, 7}));
}

TEST(RuntimeValues, OneSlotPerParameterInTheTablesOrder) {
    // The loop below indexes both the slots and the table up to kParameterCount, so a size
    // mismatch must stop the build.
    static_assert(kRuntimeDefaults.slots.size() == kParameterCount);
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        EXPECT_EQ(kRuntimeDefaults.load(slot), kParameterTable[slot].runtimeDefault) << slot;
    // By parameter, each name reaches the slot of its own ID.
    EXPECT_EQ(kRuntimeDefaults[Parameter::gain], 0.7868361902876972);
    EXPECT_EQ(kRuntimeDefaults[Parameter::body], 0.8250095620788229);
    EXPECT_EQ(kRuntimeDefaults[Parameter::moduleOn], 1.0);
    EXPECT_EQ(kRuntimeDefaults[Parameter::inputGain], 0.8);
    EXPECT_EQ(kRuntimeDefaults[Parameter::meterMode], 0.5);
    EXPECT_EQ(kRuntimeDefaults[Parameter::bypass], 0.0);

    RuntimeValues values = kRuntimeDefaults;
    // Writing by parameter and reading by slot, then the reverse, shows that both routes reach the
    // same storage.
    values[Parameter::mix] = 0.25;
    EXPECT_EQ(values.load(*slotOf(idOf(Parameter::mix))), 0.25);
    values.store(*slotOf(idOf(Parameter::slay)), 0.5);
    EXPECT_EQ(values[Parameter::slay], 0.5);
    RuntimeValues copy{};
    copy.assign(values);
    EXPECT_EQ(copy.slots, values.slots);
}

} // namespace
} // namespace trv
