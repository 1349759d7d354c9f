// The component as a host sees it: the bundle loaded through the SDK's module loader, the class
// created from its factory, initialized with a host context and driven through process().
#include "HostHarness.h"

#include "ComponentUID.h"

#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <filesystem>
#include <limits>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Component and reference processor have to run at the same rate wherever outputs are compared
// exactly, so the tests pass kRate to both. kBlock is the block size given at start and also the
// length of the test signals, so a normal block here is always a full one.
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;

class HostedComponent : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use plugin
    // without checking it again. Loading does not start processing; tests that push audio through
    // this instance call start() first, while those that only query the factory, parameters or
    // buses leave it out.
    void SetUp() override {
        plugin = loadBundle();
        ASSERT_TRUE(plugin);
    }
    void start(int channels, int32 sampleSize = kSample64) {
        std::string error;
        ASSERT_TRUE(plugin->start(kRate, kBlock, sampleSize, channels, error)) << error;
    }

    // The framework builds a new fixture for each test, so parameter values and bus arrangements
    // set in one test do not reach the next. Tests that need a clean component for each case load
    // further instances of their own.
    std::unique_ptr<trv::host::PluginInstance> plugin;
};

TEST_F(HostedComponent, FactoryListsOneEffectClass) {
    const auto classes = plugin->module().getFactory().classInfos();
    ASSERT_EQ(classes.size(), 1u);
    const auto& info = classes[0];
    EXPECT_EQ(info.name(), "Zel TorVex");
    EXPECT_EQ(info.category(), "Audio Module Class");
    EXPECT_EQ(info.subCategoriesString(), "Fx|Dynamics");
    // The class names no vendor of its own; hosts fall back to the factory's.
    EXPECT_EQ(info.vendor(), "ZELVANE AUDIO");
    EXPECT_EQ(info.version(), "1.0.0");
    EXPECT_EQ(info.sdkVersion(), kVstVersionString);
    EXPECT_EQ(info.cardinality(), 2147483647);
    EXPECT_EQ(info.classFlags(), 0u);
    EXPECT_EQ(plugin->module().getFactory().info().vendor(), "ZELVANE AUDIO");
    EXPECT_EQ(plugin->module().getFactory().info().flags(), PFactoryInfo::kUnicode);
    // The identifier's bytes are its four words, most significant byte first. Windows keeps the
    // COM layout, where the first word and the two halves of the second are stored least
    // significant byte first.
#if SMTG_OS_WINDOWS
    constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
    constexpr int kOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif
    const auto& bytes = info.ID().data();
    // Takes an index in most-significant-first order and finds the stored byte through kOrder. On
    // Windows index 0 reads stored byte 3 and index 4 reads stored byte 5; elsewhere the index is
    // used unchanged. The cast to uint8 has to come before the widening: a signed byte of 0x80 or
    // more would otherwise extend its sign into the upper bits and spoil the word when the four
    // are combined.
    auto byte = [&](int index) {
        return std::uint32_t(std::uint8_t(bytes[kOrder[index]]));
    };
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t value = (byte(word * 4) << 24) | (byte(word * 4 + 1) << 16) |
                                    (byte(word * 4 + 2) << 8) | byte(word * 4 + 3);
        EXPECT_EQ(value, kComponentUIDWords[word]) << "word " << word;
    }
}

TEST_F(HostedComponent, TheBundleCarriesTheFacesItsEditorDrawsWith) {
    // Where the text layer looks: Contents/Resources/fonts beside Contents/<arch>-linux or
    // <arch>-win. A user's machine need not have these faces installed.
    const std::filesystem::path fonts =
        std::filesystem::path(ZTV_TEST_BUNDLE) / "Contents" / "Resources" / "fonts";
    // The size limit rejects an empty or cut-off file as well as a missing one. For a missing file
    // this overload of file_size throws, which the framework reports as a failure of the test.
    for (const char* face : {"Inter-Regular.otf", "Inter-Light.otf", "Inter-Bold.otf"})
        EXPECT_GT(std::filesystem::file_size(fonts / face), 100000u) << face;
}

struct ExpectedParameter {
    ParamID id;
    const char* title;
    const char* units;
    double minPlain, maxPlain; // 0 and 1 for the plain normalized parameters
    // The registered default, which can differ from the value the controller holds after loading.
    // It is normalized over the plain range: Input Gain's 0.8 gives -96 + 0.8 * 120 = 0 dB.
    double defaultNormalized;
    int32 stepCount;
    int32 flags;
};

// Rows stand in the order in which the controller lists its parameters, and that position is not
// the ID: Gain has ID 0 but index 2. A parameter added or moved in the component needs its row at
// the same position here, and a changed count also needs both literal tens in the test below.
constexpr ExpectedParameter kTable[] = {
    {0x70727374, "Preset", "", 0, 1, 0.0, 1, 0x8000},
    {0x62706173, "Bypass", "", 0, 1, 0.0, 1, 0x10009},
    {0, "Gain", "dB", 0, 36, 0.7868361902876972, 0, 1},
    {1, "Body", "dB", -10, 0, 0.8250095620788229, 0, 1},
    {2, "Slay", "%", 0, 100, 1.0, 0, 1},
    {3, "LoFi", "", 0, 1, 0.0, 1, 9},
    {4, "Module On", "", 0, 1, 0.0, 1, 9},
    {5, "Mix", " %", 0, 100, 1.0, 0, 1},
    {6, "Input Gain", " dB", -96, 24, 0.8, 0, 1},
    {7, "Meter Mode", "", 0, 2, 0.5, 0, 1},
};

TEST_F(HostedComponent, ParametersMatchTheTableInOrder) {
    IEditController* controller = plugin->controller();
    // This has to be fatal: the loop uses the same count to index kTable, and a different number
    // of parameters would pair rows with the wrong entries.
    ASSERT_EQ(controller->getParameterCount(), 10);
    for (int32 index = 0; index < 10; ++index) {
        const ExpectedParameter& expected = kTable[index];
        SCOPED_TRACE(expected.title);
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
        EXPECT_EQ(info.id, expected.id);
        EXPECT_EQ(StringConvert::convert(info.title), expected.title);
        EXPECT_EQ(StringConvert::convert(info.shortTitle), "");
        EXPECT_EQ(StringConvert::convert(info.units), expected.units);
        EXPECT_EQ(info.stepCount, expected.stepCount);
        EXPECT_EQ(info.flags, expected.flags);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, expected.defaultNormalized);
        // Converting both ends of the normalized range reveals the plain limits, which
        // ParameterInfo does not carry. Only the ends are checked, so this says nothing about the
        // curve between them.
        EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(expected.id, 0.0), expected.minPlain);
        EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(expected.id, 1.0), expected.maxPlain);
        // Current values start at kRuntimeDefaults: Module On is on although registered off.
        EXPECT_EQ(controller->getParamNormalized(expected.id),
                  kRuntimeDefaults.load(*slotOf(expected.id)));
    }
    // The loop compares with kRuntimeDefaults itself, so a changed Module On entry there would
    // change both sides and still pass. The literal pins the value.
    EXPECT_EQ(controller->getParamNormalized(4), 1.0);
}

TEST_F(HostedComponent, OffersOneStereoBusEachWayAndNoEventBus) {
    IComponent* component = plugin->component();
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    const struct {
        BusDirection direction;
        const char* name;
    } buses[] = {{kInput, "Main Input"}, {kOutput, "Output"}};
    for (const auto& bus : buses) {
        BusInfo info{};
        ASSERT_EQ(component->getBusInfo(kAudio, bus.direction, 0, info), kResultTrue);
        EXPECT_EQ(StringConvert::convert(info.name), bus.name);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));
        SpeakerArrangement arrangement = 0;
        EXPECT_EQ(plugin->audioProcessor()->getBusArrangement(bus.direction, 0, arrangement),
                  kResultTrue);
        EXPECT_EQ(arrangement, SpeakerArr::kStereo);
    }
}

TEST_F(HostedComponent, BusArrangementsAcceptOnlyOneMatchingMonoOrStereoPair) {
    // Two speakers that are not the stereo pair. The case using it shows that acceptance depends
    // on the number of speakers and on input matching output, not on the arrangement being
    // kStereo.
    const SpeakerArrangement twoOdd = kSpeakerL | kSpeakerLs;
    const struct {
        const char* name;
        std::vector<SpeakerArrangement> inputs, outputs;
        tresult result;
        int channels; // resulting input arrangement's channel count
    } cases[] = {
        {"mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, kResultTrue, 1},
        {"stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue, 2},
        {"any two speakers", {twoOdd}, {twoOdd}, kResultTrue, 2},
        {"stereo in, mono out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse, 2},
        {"three speakers", {SpeakerArr::k30Cine}, {SpeakerArr::k30Cine}, kResultFalse, 2},
        {"no speakers", {SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}, kResultFalse, 2},
        {"two input buses",
         {SpeakerArr::kStereo, SpeakerArr::kStereo},
         {SpeakerArr::kStereo},
         kResultFalse,
         2},
        {"no output bus", {SpeakerArr::kStereo}, {}, kResultFalse, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted arrangement stays in the component. Without a new instance the mono case
        // would leave one channel behind, and the refused cases, which expect the initial two
        // channels to survive, would fail.
        auto fresh = loadBundle();
        ASSERT_TRUE(fresh);
        // setBusArrangements takes pointers to non-const arrangements, and the case table is
        // const, so each case passes copies.
        auto inputs = c.inputs;
        auto outputs = c.outputs;
        EXPECT_EQ(fresh->audioProcessor()->setBusArrangements(
                      inputs.empty() ? nullptr : inputs.data(), int32(inputs.size()),
                      outputs.empty() ? nullptr : outputs.data(), int32(outputs.size())),
                  c.result);
        BusInfo info{};
        fresh->component()->getBusInfo(kAudio, kInput, 0, info);
        EXPECT_EQ(info.channelCount, c.channels);
    }
    // Here the counts claim one bus each way but one array is null. The call has to return
    // kResultFalse instead of reading through the pointer.
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ(plugin->audioProcessor()->setBusArrangements(nullptr, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(plugin->audioProcessor()->setBusArrangements(&stereo, 1, nullptr, 1), kResultFalse);
}

// 32- and 64-bit, mono and stereo: the component's output is the processor's own output for the
// same input, bit for bit.
TEST_F(HostedComponent, OutputEqualsTheProcessorsOwnForEveryPath) {
    for (int channels : {1, 2}) {
        for (int32 sampleSize : {kSample32, kSample64}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, sample size " << sampleSize);
            // Component and reference both begin fresh for each combination and are then kept for
            // three blocks. State carried from one block to the next is therefore compared too,
            // not only the first block's result.
            auto fresh = startBundle(channels, sampleSize, kBlock);
            ASSERT_TRUE(fresh);
            trv::Processor reference = referenceProcessor(kRate);
            for (int block = 0; block < 3; ++block) {
                // The argument only selects the sample type, so one body serves both float and
                // double. ASSERT_EQ needs a function returning void, and on failure it leaves just
                // this lambda, so the block loop continues.
                auto check = [&](auto sample) {
                    using Sample = decltype(sample);
                    const auto input = testSignal<Sample>(channels, kBlock);
                    Planar<Sample> output;
                    ASSERT_EQ(runBlock(*fresh, input, output), kResultOk);
                    EXPECT_EQ(output, processReference(reference, input));
                };
                if (sampleSize == kSample32)
                    check(float{});
                else
                    check(double{});
            }
        }
    }
}

TEST_F(HostedComponent, OnlyTheLastPointOfAQueueIsAppliedToTheWholeBlock) {
    start(2);
    int32 index = 0;
    // The queue carries two points, 0.2 at sample 0 and 0.9 at sample 100. Had the component
    // followed the offsets, the first 100 samples would be processed with 0.2 and differ from the
    // reference, which has 0.9 from its first sample. The index argument is an output of both
    // calls and its value is not used.
    IParamValueQueue* queue = plugin->inputChanges.addParameterData(0, index);
    queue->addPoint(0, 0.2, index);
    queue->addPoint(100, 0.9, index);
    const auto input = testSignal<double>(2, kBlock);
    Planar<double> output;
    ASSERT_EQ(runBlock(*plugin, input, output), kResultOk);

    trv::Processor reference = referenceProcessor(kRate);
    applyTo(reference, 0, 0.9);
    EXPECT_EQ(output, processReference(reference, input));
    EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.9);
}

// The component clamps before the processor sees a value: every non-finite value is 0, which the
// processor's own clamp would not give for +infinity.
TEST_F(HostedComponent, IncomingValuesAreClampedAndNonFiniteBecomesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double sent, stored;
    } cases[] = {{1.5, 1.0}, {-0.1, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {inf, 0.0}, {-inf, 0.0}, {0.25, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        auto fresh = startBundle(2, kSample64, kBlock);
        ASSERT_TRUE(fresh);
        fresh->queueParameter(5, c.sent); // Mix: 0 is the dry input, 1 fully processed
        const auto input = testSignal<double>(2, kBlock);
        Planar<double> output;
        ASSERT_EQ(runBlock(*fresh, input, output), kResultOk);
        // The controller has to show the stored value, not the sent one: 1.5 reads back as 1.0.
        // The audio comparison that follows checks the processor's side, since a controller value
        // alone would not show what the processor was given.
        EXPECT_EQ(fresh->controller()->getParamNormalized(5), c.stored);
        trv::Processor reference = referenceProcessor(kRate);
        applyTo(reference, 5, c.stored);
        EXPECT_EQ(output, processReference(reference, input));
    }
}

TEST_F(HostedComponent, ChangesForUnknownIdsAreIgnored) {
    start(2);
    // ID 8 is one past the highest of the consecutive IDs, so it catches an off-by-one bound in
    // the lookup; the other ID is far outside them. The reference receives no change at all, so a
    // value landing in any parameter that affects the sound would show in the comparison.
    plugin->queueParameter(8, 0.3);
    plugin->queueParameter(0x12345678, 0.3);
    const auto input = testSignal<double>(2, kBlock);
    Planar<double> output;
    ASSERT_EQ(runBlock(*plugin, input, output), kResultOk);
    trv::Processor reference = referenceProcessor(kRate);
    EXPECT_EQ(output, processReference(reference, input));
}

TEST_F(HostedComponent, AnEmptyBlockStillDeliversItsChanges) {
    start(2);
    // The change travels only with the block of zero samples and is not queued again. The next
    // block matches a reference set to 0.4 only if the processor, and not just the controller,
    // took the value from the empty block.
    plugin->queueParameter(2, 0.4);
    EXPECT_EQ(plugin->processBlock(0), kResultOk);
    EXPECT_EQ(plugin->controller()->getParamNormalized(2), 0.4);

    const auto input = testSignal<double>(2, kBlock);
    Planar<double> output;
    ASSERT_EQ(runBlock(*plugin, input, output), kResultOk);
    trv::Processor reference = referenceProcessor(kRate);
    applyTo(reference, 2, 0.4);
    EXPECT_EQ(output, processReference(reference, input));
}

// Malformed blocks are refused and leave the output buffers untouched; the parameter changes
// read before the checks still apply.
TEST_F(HostedComponent, MalformedBlocksAreRefusedWithoutTouchingTheOutput) {
    start(2);
    // The cases edit the plugin's own process data in place, so the original pointers are saved
    // first. The right channel needs its own copy because one case writes null into the channel
    // array itself, which outputChannels also points to.
    auto& data = plugin->processData;
    AudioBusBuffers* inputs = data.inputs;
    AudioBusBuffers* outputs = data.outputs;
    double** outputChannels = outputs[0].channelBuffers64;
    double* rightOutput = outputChannels[1];
    const struct {
        const char* name;
        void (*spoil)(ProcessData&);
        tresult result;
    } cases[] = {
        {"negative sample count", [](ProcessData& d) { d.numSamples = -1; }, kInvalidArgument},
        {"no input buses", [](ProcessData& d) { d.numInputs = 0; }, kResultFalse},
        {"two output buses", [](ProcessData& d) { d.numOutputs = 2; }, kResultFalse},
        {"null input bus array", [](ProcessData& d) { d.inputs = nullptr; }, kResultFalse},
        {"null output bus array", [](ProcessData& d) { d.outputs = nullptr; }, kResultFalse},
        {"unknown sample size", [](ProcessData& d) { d.symbolicSampleSize = 7; }, kResultFalse},
        {"mono in, stereo out", [](ProcessData& d) { d.inputs[0].numChannels = 1; }, kResultFalse},
        {"three channels",
         [](ProcessData& d) { d.inputs[0].numChannels = d.outputs[0].numChannels = 3; },
         kResultFalse},
        {"no channels",
         [](ProcessData& d) { d.inputs[0].numChannels = d.outputs[0].numChannels = 0; },
         kResultFalse},
        {"null channel array", [](ProcessData& d) { d.outputs[0].channelBuffers64 = nullptr; },
         kInvalidArgument},
        {"null right channel", [](ProcessData& d) { d.outputs[0].channelBuffers64[1] = nullptr; },
         kInvalidArgument},
    };
    // Rises by 0.05 before each use, from 0.15 in the first case to about 0.65 in the last. Each
    // case thus expects a value the controller did not hold before, so one left over from the
    // previous case cannot pass, and all stay inside 0 to 1 where clamping changes nothing.
    double value = 0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (double* channel : {outputChannels[0], rightOutput})
            std::fill(channel, channel + kBlock, 0.5);
        // Undoes whatever the previous case spoiled, so that each case has exactly one defect. A
        // new case that alters another field, such as the input channel pointers, needs that field
        // restored here as well.
        data.numSamples = kBlock;
        data.symbolicSampleSize = kSample64;
        data.numInputs = data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        inputs[0].numChannels = outputs[0].numChannels = 2;
        outputs[0].channelBuffers64 = outputChannels;
        outputChannels[1] = rightOutput;
        c.spoil(data);

        value += 0.05;
        int32 index = 0;
        plugin->inputChanges.addParameterData(6, index)->addPoint(0, value, index);
        data.inputParameterChanges = &plugin->inputChanges;
        EXPECT_EQ(plugin->audioProcessor()->process(data), c.result);
        plugin->inputChanges.clearQueue();
        EXPECT_EQ(plugin->controller()->getParamNormalized(6), value);
        // Goes through the saved pointers because the process data may hold null at this point.
        // All 256 samples of both channels must still have the 0.5 fill.
        for (double* channel : {outputChannels[0], rightOutput})
            EXPECT_EQ(std::count(channel, channel + kBlock, 0.5), kBlock);
    }
    // The last case leaves a null right channel behind. Pointers and channel counts are put back
    // before the fixture destroys the plugin that holds this data.
    data.inputs = inputs;
    data.outputs = outputs;
    outputs[0].channelBuffers64 = outputChannels;
    outputChannels[1] = rightOutput;
    inputs[0].numChannels = outputs[0].numChannels = 2;
}

TEST_F(HostedComponent, SilenceFlagsReportZeroOutputChannelsUnlessBypassed) {
    // Bit 0 stands for the left channel and bit 1 for the right. Without bypass the input flags
    // are chosen to contradict the expected result, so flags merely copied from the input would
    // fail. With bypass the flags contradict the samples instead, so flags worked out from the
    // samples would fail.
    const struct {
        const char* name;
        bool bypass;
        bool leftSilent, rightSilent;
        uint64 inputFlags, expected;
    } cases[] = {
        {"both silent", false, true, true, 0, 0b11},
        {"left silent", false, true, false, 0, 0b01},
        {"right silent", false, false, true, 0b11, 0b10},
        {"neither silent", false, false, false, 0b11, 0b00},
        {"bypass copies the input's flags", true, false, false, 0b10, 0b10},
        {"bypass even over silent output", true, true, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = startBundle(2, kSample64, kBlock);
        ASSERT_TRUE(fresh);
        fresh->queueParameter(kBypassId, c.bypass ? 1.0 : 0.0);
        auto input = testSignal<double>(2, kBlock);
        if (c.leftSilent)
            std::fill(input[0].begin(), input[0].end(), 0.0);
        if (c.rightSilent)
            std::fill(input[1].begin(), input[1].end(), 0.0);
        fresh->processData.inputs[0].silenceFlags = c.inputFlags;
        // Stale bits above the two channels in use. No expected value contains them, so the
        // component has to overwrite the whole field and not just set or clear its own two bits.
        fresh->processData.outputs[0].silenceFlags = 0b1100;
        Planar<double> output;
        ASSERT_EQ(runBlock(*fresh, input, output), kResultOk);
        EXPECT_EQ(fresh->processData.outputs[0].silenceFlags, c.expected);
    }
}

TEST_F(HostedComponent, ASingleNonZeroSampleClearsTheSilenceBit) {
    start(1);
    Planar<double> input(1, std::vector<double>(kBlock, 0.0));
    Planar<double> output;
    ASSERT_EQ(runBlock(*plugin, input, output), kResultOk);
    EXPECT_EQ(plugin->processData.outputs[0].silenceFlags, 1u);
    // One non-zero input sample at the block's end gives one non-zero output sample.
    Planar<double> impulse = input;
    impulse[0].back() = 0.5;
    ASSERT_EQ(runBlock(*plugin, impulse, output), kResultOk);
    ASSERT_NE(output[0].back(), 0.0);
    // With 255 zeros and only the final sample non-zero, a silence scan that stopped early or
    // looked at just the first samples would still report silence.
    EXPECT_EQ(std::count(output[0].begin(), output[0].end(), 0.0), kBlock - 1);
    EXPECT_EQ(plugin->processData.outputs[0].silenceFlags, 0u);
}

} // namespace
} // namespace trv::vst3::test
