// Coverage-guided fuzzing of everything a host hands the component as raw data: every input is
// given to setState as a state record, read as UTF-16 text by getParamValueByString for every
// parameter, and its first eight bytes are shown as a value by getParamStringByValue. Any broken
// rule aborts with a message, which libFuzzer reports as a crash with the input saved.
#include "ComponentObservation.h"
#include "StateRecord.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace trv::vst3;
using namespace trv::vst3::test;
using trv::kBypassId;
using trv::kParameterCount;
using trv::kParameterIds;
using trv::kPresetId;
using trv::kRuntimeDefaults;
using trv::RuntimeValues;

void require(bool holds, const char* rule) {
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}

// The processor receives a restored state at the start of the next block; an empty one will do.
void runEmptyBlock(Component& component) {
    ProcessData data;
    data.numSamples = 0;
    require(component.process(data) == kResultOk, "an empty block is processed");
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A state unlike the defaults, so that a refused record falling back to defaults would show.
const Bytes& baselineRecord() {
    static const Bytes record = [] {
        auto entries = slotEntries(kRuntimeDefaults);
        for (std::size_t slot = 0; slot < kParameterCount; ++slot)
            entries[slot].value = (slot * 7 % 10) / 9.0;
        return stateRecord(entries);
    }();
    return record;
}

void checkStateRecord(Component& component, const Bytes& bytes) {
    const Observed before = observe(component);
    const std::optional<RuntimeValues> expected = acceptedValues(bytes);
    const tresult result = restoreState(component, bytes);
    require(result == (expected ? kResultOk : kResultFalse),
            "a record is taken exactly when the format allows it");
    runEmptyBlock(component);
    const Observed after = observe(component);
    if (!expected) {
        require(after == before, "a refused record changes nothing");
        return;
    }
    require(after.state == stateRecord(slotEntries(*expected)),
            "a taken record is written back byte for byte, in slot order");
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        const double value = expected->load(slot);
        require(sameBits(after.reported[slot], value), "a taken value is reported");
        // The SDK's parameter object keeps its 0.0 when given -0.0, which compares equal.
        require(after.objects[slot] == value, "a taken value is in the parameter object");
        require(sameBits(after.applied[slot], value), "a taken value is applied");
    }
    require(after.processor == processorRecordFor(*expected), "the processor has the record");
}

bool isPlainAscii(const String128 text) {
    for (int i = 0; i < 128; ++i) {
        if (text[i] == 0)
            return true;
        if (text[i] < 0x20 || text[i] > 0x7E)
            return false;
    }
    return false;
}

void checkDisplay(Component& component, ParamID id, double value) {
    String128 text;
    std::fill(std::begin(text), std::end(text), u'#');
    const tresult result = component.getParamStringByValue(id, value, text);
    if (id == kPresetId || id == kBypassId) {
        require(result == kResultFalse && text[0] == 0, "Preset and Bypass show no text");
        return;
    }
    require(result == kResultTrue, "every other parameter has a text");
    require(text[0] != 0 && isPlainAscii(text), "the text is short printable ASCII");
}

void checkText(Component& component, const Bytes& bytes) {
    // The bytes as UTF-16 code units, terminated; at most 300 units.
    std::u16string text(std::min<std::size_t>(bytes.size() / 2, 300), u'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    auto* units = const_cast<TChar*>(reinterpret_cast<const TChar*>(text.c_str()));

    constexpr double kSentinel = -7.25;
    for (ParamID id : {kPresetId, kBypassId, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        double value = kSentinel;
        const tresult result = component.getParamValueByString(id, units, value);
        if (id == 7 || id == 8 || id == kPresetId || id == kBypassId) {
            require(result == kResultFalse, "Meter Mode, Preset, Bypass and unknown IDs refuse");
            require(sameBits(value, kSentinel), "a refused text leaves the value alone");
            continue;
        }
        if (result != kResultTrue) {
            require(result == kResultFalse, "text is understood or refused");
            require(sameBits(value, kSentinel), "a refused text leaves the value alone");
            continue;
        }
        require(std::isfinite(value) && value >= 0.0 && value <= 1.0,
                "an understood text gives a value from 0 to 1");
        checkDisplay(component, id, value);
    }

    if (bytes.size() >= sizeof(double)) {
        double value = 0.0;
        std::memcpy(&value, bytes.data(), sizeof value);
        for (std::size_t slot = 0; slot < kParameterCount; ++slot)
            checkDisplay(component, kParameterIds[slot], value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    IPtr<Component> component = owned(new Component());
    require(component->initialize(nullptr) == kResultOk, "the component initializes");
    require(restoreState(*component, baselineRecord()) == kResultOk, "the baseline is taken");
    runEmptyBlock(*component);

    checkStateRecord(*component, bytes);
    checkText(*component, bytes);

    component->terminate();
    return 0;
}
