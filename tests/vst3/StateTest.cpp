// The state record: its exact bytes, what is accepted and what is refused whole, and how a
// restored state reaches the processor relative to the blocks around it.
#include "ComponentDriver.h"
#include "ComponentObservation.h"
#include "StateRecord.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values unlike the defaults in every slot, Module On off.
constexpr RuntimeValues kRestored = {0.25, 0.75, 0.125, 0.5, 0.375, 1.0, 0.0, 0.625, 0.3, 0.9};

TEST(StateRecord, AFreshComponentWritesTheDefaultsInSlotOrder) {
    IPtr<Component> component = owned(new Component());
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const Bytes expected = stateRecord({{0x70727374, 0.0},
                                        {0x62706173, 0.0},
                                        {0, 0.7868361902876972},
                                        {1, 0.8250095620788229},
                                        {2, 1.0},
                                        {3, 0.0},
                                        {4, 1.0},
                                        {5, 1.0},
                                        {6, 0.8},
                                        {7, 0.5}});
    const Bytes written = savedState(*component);
    ASSERT_EQ(written.size(), 132u);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x58, 0x56, 0x52, 0x54}));
    component->terminate();
}

// A host sequence without processing in between: values show at once, the processor gets them
// (Module On included) before the first block, and the record reads back byte for byte.
TEST(StateRecord, ARestoredStateShowsAtOnceAndReachesTheProcessorBeforeTheNextBlock) {
    ComponentDriver host;
    Component& component = *host.component;
    const trv::Parameters before = ComponentTestAccess::processor(component).parameters();
    const Bytes record = stateRecord(slotEntries(kRestored));
    ASSERT_EQ(restoreState(component, record), kResultOk);

    EXPECT_EQ(savedState(component), record);
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        EXPECT_EQ(component.getParamNormalized(kParameterIds[slot]), kRestored.load(slot));
        EXPECT_EQ(component.getParameterObject(kParameterIds[slot])->getNormalized(),
                  kRestored.load(slot));
    }
    // The main thread leaves the processor alone.
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().mix, before.mix);

    ASSERT_EQ(host.run(0), kResultOk);
    EXPECT_EQ(processorRecord(component), processorRecordFor(kRestored));
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        EXPECT_EQ(ComponentTestAccess::processorValue(component, slot), kRestored.load(slot));
}

TEST(StateRecord, SetupProcessingAfterARestoreKeepsTheRestoredValues) {
    ComponentDriver host;
    Component& component = *host.component;
    ASSERT_EQ(restoreState(component, stateRecord(slotEntries(kRestored))), kResultOk);
    ProcessSetup setup{kRealtime, kSample64, ComponentDriver::kMaxBlock, 96000.0};
    ASSERT_EQ(component.setupProcessing(setup), kResultOk);
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().moduleOn, 0.0);
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().mix,
              kRestored[trv::Parameter::mix]);
    EXPECT_EQ(component.getParamNormalized(5), kRestored[trv::Parameter::mix]);
    EXPECT_EQ(savedState(component), stateRecord(slotEntries(kRestored)));

    // Taken once: automation after it is not undone by the same state again.
    host.queue(5, 0.9);
    ASSERT_EQ(host.run(64), kResultOk);
    ASSERT_EQ(host.run(64), kResultOk);
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().mix, 0.9);
}

TEST(StateRecord, TheBlocksOwnChangesApplyOnTopOfARestoredState) {
    ComponentDriver host;
    Component& component = *host.component;
    ASSERT_EQ(restoreState(component, stateRecord(slotEntries(kRestored))), kResultOk);
    host.queue(5, 0.9);
    ASSERT_EQ(host.run(64), kResultOk);
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().mix, 0.9);
    EXPECT_EQ(component.getParamNormalized(5), 0.9);
    EXPECT_EQ(ComponentTestAccess::processor(component).parameters().slay,
              kRestored[trv::Parameter::slay]);
}

struct RecordCase {
    const char* name;
    Bytes bytes;
    bool accepted;
    const char* seedFile = nullptr; // its name in the fuzzer's seed corpus, if it is a seed
};

std::vector<StateEntry> withValue(std::size_t slot, double value) {
    auto entries = slotEntries(kRestored);
    entries[slot].value = value;
    return entries;
}

std::vector<RecordCase> recordCases() {
    auto entries = slotEntries(kRestored);
    auto reversed = entries;
    std::reverse(reversed.begin(), reversed.end());
    auto nine = entries;
    nine.pop_back();
    auto eleven = entries;
    eleven.push_back({7, 0.5});
    auto unknownId = entries;
    unknownId[3].id = 8;
    auto repeated = entries;
    repeated[9].id = 0;
    Bytes trailing = stateRecord(entries);
    trailing.insert(trailing.end(), {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01});
    Bytes truncated = stateRecord(entries);
    truncated.pop_back();
    auto zeros = entries;
    for (auto& entry : zeros)
        entry.value = 0.0;
    auto ones = entries;
    for (auto& entry : ones)
        entry.value = 1.0;
    return {
        {"slot order", stateRecord(entries), true, "valid"},
        {"the defaults", stateRecord(slotEntries(kRuntimeDefaults)), true, "defaults"},
        {"reversed order", stateRecord(reversed), true, "reversed-order"},
        {"every value 0.0", stateRecord(zeros), true},
        {"every value 1.0", stateRecord(ones), true},
        {"negative zero", stateRecord(withValue(4, -0.0)), true},
        {"bytes after the record", trailing, true, "trailing-bytes"},
        {"just above 1.0", stateRecord(withValue(2, 1.0000000000000002)), false},
        {"negative", stateRecord(withValue(2, -0.001)), false},
        {"NaN last", stateRecord(withValue(9, kNaN)), false, "nan-last"},
        {"infinite", stateRecord(withValue(0, std::numeric_limits<double>::infinity())), false},
        {"count 9 with nine entries", stateRecord(nine, 0x54525658, 1, 9), false, "count-9"},
        {"count 11 with eleven entries", stateRecord(eleven, 0x54525658, 1, 11), false, "count-11"},
        {"byte-swapped magic", stateRecord(entries, 0x58565254), false},
        {"version 2", stateRecord(entries, 0x54525658, 2), false},
        {"version 0", stateRecord(entries, 0x54525658, 0), false},
        {"an ID that is none of the ten", stateRecord(unknownId), false},
        {"an ID twice, another missing", stateRecord(repeated), false},
        {"one byte short", truncated, false},
        {"header only", stateRecord({}), false},
        {"empty", {}, false},
    };
}

// From a state unlike the defaults: an accepted record is taken whole, a refused one changes
// nothing at all, and the processor sees the difference only once a block has run.
TEST(StateRecord, RecordsAreTakenWholeOrRefusedWhole) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        ComponentDriver host;
        Component& component = *host.component;
        auto baseline = slotEntries(kRuntimeDefaults);
        baseline[7].value = 0.1; // Mix
        baseline[2].value = 0.2; // Gain
        ASSERT_EQ(restoreState(component, stateRecord(baseline)), kResultOk);
        ASSERT_EQ(host.run(16), kResultOk);
        const Observed before = observe(component);

        ASSERT_EQ(acceptedValues(c.bytes).has_value(), c.accepted);
        EXPECT_EQ(restoreState(component, c.bytes), c.accepted ? kResultOk : kResultFalse);
        ASSERT_EQ(host.run(0), kResultOk);
        const Observed after = observe(component);
        if (!c.accepted) {
            EXPECT_TRUE(after == before);
            continue;
        }
        // The record's own values, whatever their order, written back in slot order.
        const RuntimeValues expected = *acceptedValues(c.bytes);
        EXPECT_EQ(after.state, stateRecord(slotEntries(expected)));
        for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
            EXPECT_EQ(after.reported[slot], expected.load(slot));
            EXPECT_EQ(after.objects[slot], expected.load(slot));
            EXPECT_EQ(after.applied[slot], expected.load(slot));
        }
        EXPECT_EQ(after.processor, processorRecordFor(expected));
    }
}

// An IBStream that takes `capacity` bytes and refuses the rest.
class ShortStream : public U::Implements<U::Directly<IBStream>> {
public:
    explicit ShortStream(std::size_t capacity) : capacity(capacity) {}
    tresult PLUGIN_API read(void*, int32, int32* numBytesRead) override {
        if (numBytesRead)
            *numBytesRead = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        const auto room = static_cast<int32>(capacity - bytes.size());
        const int32 taken = std::min(room, numBytes);
        bytes.insert(bytes.end(), static_cast<std::uint8_t*>(buffer),
                     static_cast<std::uint8_t*>(buffer) + taken);
        if (numBytesWritten)
            *numBytesWritten = taken;
        return taken == numBytes ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos)
            *pos = static_cast<int64>(bytes.size());
        return kResultOk;
    }

    std::size_t capacity;
    Bytes bytes;
};

TEST(StateRecord, StreamsThatFailOrAreMissing) {
    IPtr<Component> component = owned(new Component());
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const Bytes full = savedState(*component);

    // A write error stops the record there and leaves what was written, here two bytes into the
    // Preset value.
    auto stream = owned(new ShortStream(30));
    EXPECT_EQ(component->getState(stream), kResultFalse);
    EXPECT_EQ(stream->bytes, Bytes(full.begin(), full.begin() + 30));

    EXPECT_EQ(component->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(component->setComponentState(nullptr), kInvalidArgument);

    // There is no editor state; the stream is not touched.
    auto untouched = owned(new ShortStream(200));
    EXPECT_EQ(component->getEditorState(untouched), kNotImplemented);
    EXPECT_EQ(component->setEditorState(untouched), kNotImplemented);
    EXPECT_TRUE(untouched->bytes.empty());
    component->terminate();
}

TEST(StateRecord, TheControllerSideTakesTheSameRecord) {
    IPtr<Component> component = owned(new Component());
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const Bytes record = stateRecord(slotEntries(kRestored));
    MemoryStream stream;
    stream.write(const_cast<std::uint8_t*>(record.data()), int32(record.size()), nullptr);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    EXPECT_EQ(component->setComponentState(&stream), kResultOk);
    EXPECT_EQ(savedState(*component), record);
    component->terminate();
}

const std::filesystem::path kSeedFolder =
    std::filesystem::path(ZTV_SOURCE_DIR) / "tests/fuzz/corpus";

// The fuzzer's seed corpus, written by tests/fuzz/make-corpus.py, holds exactly the records of
// the cases that name a seed file.
TEST(StateSeedCorpus, FilesHoldTheRecordsTheyAreNamedAfter) {
    int seeds = 0;
    for (const RecordCase& c : recordCases()) {
        if (!c.seedFile)
            continue;
        SCOPED_TRACE(c.seedFile);
        ++seeds;
        std::ifstream file(kSeedFolder / c.seedFile, std::ios::binary);
        ASSERT_TRUE(file);
        const Bytes stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, c.bytes);
    }
    EXPECT_EQ(seeds, std::distance(std::filesystem::directory_iterator(kSeedFolder),
                                   std::filesystem::directory_iterator()));
}

} // namespace
} // namespace trv::vst3::test
