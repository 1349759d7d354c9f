// Presets as hosts exchange them: .vstpreset files in the SDK's format, read and written by
// --state-in and --state-out and described by --preset-info.
#include "ComponentUID.h"
#include "ReferenceProcessor.h"
#include "RenderToolFixture.h"
#include "StateRecord.h"
#include "VstPresetFile.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cstdio>

namespace trv::render {
namespace {

using namespace trv::render::test;
using Steinberg::FUID;
using Steinberg::MemoryStream;
using Steinberg::TSize;
using Steinberg::Vst::PresetFile;
using vst3::test::Bytes;

const FUID kClassId(vst3::kComponentUIDWords[0], vst3::kComponentUIDWords[1],
                    vst3::kComponentUIDWords[2], vst3::kComponentUIDWords[3]);

// The class ID as a preset's header holds it: the four words in hexadecimal.
std::string classIdInHeader() {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", vst3::kComponentUIDWords[0],
                  vst3::kComponentUIDWords[1], vst3::kComponentUIDWords[2],
                  vst3::kComponentUIDWords[3]);
    return text;
}

MemoryStream streamOver(const Bytes& bytes) {
    return MemoryStream(const_cast<std::uint8_t*>(bytes.data()), static_cast<TSize>(bytes.size()));
}

// A preset file as the SDK's own writer makes it, from hand-made chunks.
std::string sdkPreset(const FUID& classId, const Bytes& component,
                      const std::optional<Bytes>& controller = std::nullopt) {
    MemoryStream out;
    MemoryStream componentStream = streamOver(component);
    const Bytes controllerBytes = controller.value_or(Bytes{});
    MemoryStream controllerStream = streamOver(controllerBytes);
    EXPECT_TRUE(PresetFile::savePreset(&out, classId, &componentStream,
                                       controller ? &controllerStream : nullptr));
    return std::string(out.getData(), static_cast<std::size_t>(out.getSize()));
}

// What the SDK's own reader finds in a preset file.
struct SdkReading {
    std::string classId;
    Bytes component;
    bool hasController = false;
};

SdkReading readWithSdk(const std::string& file) {
    MemoryStream stream(const_cast<char*>(file.data()), static_cast<TSize>(file.size()));
    PresetFile preset(&stream);
    SdkReading reading;
    EXPECT_TRUE(preset.readChunkList());
    char id[33] = {};
    preset.getClassID().toString(id);
    reading.classId = id;
    if (const PresetFile::Entry* entry = preset.getEntry(Steinberg::Vst::kComponentState)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.data()) + entry->offset;
        reading.component.assign(data, data + entry->size);
    }
    reading.hasController = preset.contains(Steinberg::Vst::kControllerState);
    return reading;
}

std::string asString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes recordOf(const RuntimeValues& values) {
    return vst3::test::stateRecord(vst3::test::slotEntries(values));
}

trv::Processor referenceWith(const RuntimeValues& values) {
    trv::Processor reference = vst3::test::referenceProcessor(44100.0);
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        vst3::test::applyTo(reference, kParameterIds[slot], values.load(slot));
    return reference;
}

// A render's settings saved as a preset: the SDK's reader finds the effect's class and its state
// record; loaded again, the preset renders with those settings and saves to the same bytes, under
// any case of the extension.
TEST_F(RenderTool, PresetsRoundTripInTheFormatHostsRead) {
    const fs::path input = writeInput("stereo.wav", 2);
    const RunResult save =
        runTool(quoted(input) + " --set Mix=0.25 --set LoFi=on -o " + quoted(dir / "first.wav") +
                " --state-out " + quoted(dir / "song.vstpreset"));
    ASSERT_EQ(save.exitCode, 0) << save.output;
    RuntimeValues expected = kRuntimeDefaults;
    expected[trv::Parameter::mix] = 0.25;
    expected[trv::Parameter::loFi] = 1.0;
    const std::string saved = contentOf(dir / "song.vstpreset");
    const SdkReading reading = readWithSdk(saved);
    EXPECT_EQ(reading.classId, classIdInHeader());
    EXPECT_EQ(reading.component, recordOf(expected));
    EXPECT_FALSE(reading.hasController); // one object: its controller keeps no state of its own

    const RunResult load = runTool(
        quoted(input) + " --format double -o " + quoted(dir / "second.wav") + " --state-in " +
        quoted(dir / "song.vstpreset") + " --state-out " + quoted(dir / "again.VSTPRESET"));
    ASSERT_EQ(load.exitCode, 0) << load.output;
    trv::Processor reference = referenceWith(expected);
    EXPECT_EQ(read(dir / "second.wav").channels,
              vst3::test::processReference(reference, read(input).channels));
    EXPECT_EQ(contentOf(dir / "again.VSTPRESET"), saved);
}

// Presets the SDK's writer made from hand-made chunks are shown by --preset-info and rendered by
// --state-in. A controller chunk is not handed to a single-object effect a second time.
TEST_F(RenderTool, PresetsWrittenByTheSdkAreShownAndRendered) {
    const fs::path input = writeInput("mono.wav", 1);
    RuntimeValues values = kRuntimeDefaults;
    values[trv::Parameter::mix] = 0.375;
    values[trv::Parameter::loFi] = 1.0;
    values[trv::Parameter::gain] = 0.75;
    const std::optional<Bytes> controllers[] = {std::nullopt, Bytes{'n', 'o', 't', ' ', 'a'}};
    for (const auto& controller : controllers) {
        SCOPED_TRACE(controller ? "with a controller chunk" : "component chunk only");
        const fs::path preset = dir / "hand.vstpreset";
        writeFile(preset, sdkPreset(kClassId, recordOf(values), controller));

        const RunResult info = runTool("--preset-info " + quoted(preset));
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.output.rfind("Class ID: " + classIdInHeader() + " (Zel TorVex)\n", 0), 0u)
            << info.output;
        for (const char* line :
             {"Mix          \" %\"    0.375000  37", "LoFi         \"\"      1.000000  on",
              "Gain         \"dB\"    0.750000  25.5"})
            EXPECT_NE(info.output.find(line), std::string::npos) << info.output;

        const RunResult render = runTool(quoted(input) + " --format double --block 100 -o " +
                                         quoted(dir / "out.wav") + " --state-in " + quoted(preset));
        ASSERT_EQ(render.exitCode, 0) << render.output;
        trv::Processor reference = referenceWith(values);
        EXPECT_EQ(read(dir / "out.wav").channels,
                  vst3::test::processReference(reference, read(input).channels));
    }
}

// A preset of another class, a damaged or cut-off file, or a state the effect refuses gives one
// line naming the file, for rendering and for --preset-info alike, and leaves every output as it
// was.
TEST_F(RenderTool, RefusedPresetsChangeNothing) {
    const fs::path input = writeInput("stereo.wav", 2);
    const Bytes record = recordOf(kRuntimeDefaults);
    const std::string good = sdkPreset(kClassId, record);
    std::string noComponent;
    {
        MemoryStream out;
        PresetFile file(&out);
        file.setClassID(kClassId);
        ASSERT_TRUE(file.writeHeader());
        ASSERT_TRUE(file.writeChunk(record.data(), static_cast<Steinberg::int32>(record.size()),
                                    Steinberg::Vst::kControllerState));
        ASSERT_TRUE(file.writeChunkList());
        noComponent.assign(out.getData(), static_cast<std::size_t>(out.getSize()));
    }
    const FUID otherClass(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } cases[] = {
        {"another class", sdkPreset(otherClass, record),
         "bad.vstpreset is a preset of class 0123456789ABCDEF0123456789ABCDEF, not of Zel TorVex"},
        {"refused state", sdkPreset(kClassId, vst3::test::stateRecord({}, 0x54525658, 1, 0)),
         "bad.vstpreset: Zel TorVex refused the state"},
        {"no component state", noComponent, "bad.vstpreset holds no component state"},
        {"cut in the header", good.substr(0, 30), "bad.vstpreset is cut short or damaged"},
        {"cut in the state", good.substr(0, 100), "bad.vstpreset is cut short or damaged"},
        {"cut in the chunk list", good.substr(0, good.size() - 10), "is cut short or damaged"},
        {"cut before the last entry", good.substr(0, good.size() - 20), "is cut short or damaged"},
        {"the bare record", asString(record), "bad.vstpreset is not a VST3 preset file"},
        {"empty", "", "bad.vstpreset is not a VST3 preset file"},
    };
    const fs::path output = dir / "existing.wav";
    const fs::path savedPreset = dir / "existing.vstpreset";
    writeFile(output, "previous result");
    writeFile(savedPreset, "previous preset");
    const fs::path bad = dir / "bad.vstpreset";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(bad, c.content);
        for (const std::string& arguments :
             {quoted(input) + " --state-in " + quoted(bad) + " -o " + quoted(output) +
                  " --state-out " + quoted(savedPreset),
              "--preset-info " + quoted(bad)}) {
            expectOneLineError(runTool(arguments), c.message);
        }
    }
    EXPECT_EQ(contentOf(output), "previous result");
    EXPECT_EQ(contentOf(savedPreset), "previous preset");
    EXPECT_EQ(strayFiles({"stereo.wav", "existing.wav", "existing.vstpreset", "bad.vstpreset"}),
              std::vector<std::string>{});
}

// The reader takes a whole preset and refuses every shorter piece of it: PresetFile alone reads a
// file cut inside its chunk list, as long as one entry is left.
TEST(VstPresetFile, TakesWholeFilesAndRefusesEveryCutOne) {
    VstPreset preset;
    preset.classId = kClassId;
    preset.componentState = {'c', 'o', 'm', 'p', 'o', 'n', 'e', 'n', 't'};
    preset.controllerState = std::vector<char>{'c', 'o', 'n', 't', 'r'};
    std::vector<char> bytes;
    ASSERT_TRUE(encodeVstPreset(preset, bytes));

    VstPreset decoded;
    std::string problem;
    ASSERT_TRUE(decodeVstPreset(bytes, decoded, problem)) << problem;
    EXPECT_EQ(classIdText(decoded.classId), classIdInHeader());
    EXPECT_EQ(decoded.componentState, preset.componentState);
    EXPECT_EQ(decoded.controllerState, preset.controllerState);

    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<char> cut(bytes.begin(), bytes.begin() + size);
        VstPreset untouched;
        untouched.componentState = {'x'};
        EXPECT_FALSE(decodeVstPreset(cut, untouched, problem)) << size;
        EXPECT_EQ(untouched.componentState, std::vector<char>{'x'}) << size;
    }
}

} // namespace
} // namespace trv::render
