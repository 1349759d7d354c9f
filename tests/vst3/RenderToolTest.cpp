// The render tool as a user runs it: a separate process, files in and out, one-line errors.
#include "DemoSignal.h"
#include "PngHeader.h"
#include "ProgressBar.h"
#include "ReferenceProcessor.h"
#include "RenderOptions.h"
#include "RenderToolFixture.h"
#include "StateFile.h"
#include "StateRecord.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>

namespace trv::render {
namespace {

using namespace trv::render::test;

// With no input named, the tool renders its built-in demo. The dry file is read back and run
// through a reference processor at the same 48000 Hz, so the second file is checked against what
// was really written, not against a stored result. `--format double` keeps full double samples in
// the files, which is why both comparisons are exact and need no tolerance.
TEST_F(RenderTool, DemoWritesTheDrySignalAndTheProcessorsOutput) {
    const RunResult run = runTool("--out-dir " + quoted(dir) + " --format double");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Audio dry = read(dir / "demo-dry.wav");
    const Audio processed = read(dir / "demo-processed.wav");
    EXPECT_EQ(dry.channels, demoSignal(48000.0));
    EXPECT_EQ(processed.sampleRate, 48000.0);
    trv::Processor reference = trv::vst3::test::referenceProcessor(48000.0);
    EXPECT_EQ(processed.channels, trv::vst3::test::processReference(reference, dry.channels));
    // A temporary file left beside the two results would show up here, since anything in the
    // folder that is not named counts as stray.
    EXPECT_TRUE(strayFiles({"demo-dry.wav", "demo-processed.wav"}).empty());
}

TEST_F(RenderTool, MonoFilesStayMonoAndParametersAreFoundByIdOrTitle) {
    // 3000 frames in blocks of 64 make 46 full blocks and a last one of 56 frames, so the runs
    // below also cover a short final block.
    const fs::path input = writeInput("mono.wav", 1);
    const struct {
        const char* setting;
        const char* file;
    } runs[] = {{"--set 5=0.25", "by-id.wav"},
                {"--set Mix=0.25", "by-title.wav"},
                {"--set mix=0.25", "any-case.wav"}};
    // Each way of naming the parameter gets a file of its own, so that the three results can be
    // compared after the loop.
    for (const auto& r : runs) {
        const RunResult run = runTool(quoted(input) + " --format double --block 64 " + r.setting +
                                      " -o " + quoted(dir / r.file));
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const Audio byId = read(dir / "by-id.wav");
    // Stops here if the mono input came out with another channel count.
    ASSERT_EQ(byId.channels.size(), 1u);
    EXPECT_EQ(byId.sampleRate, 44100.0);
    // Only `byId` is compared with the reference below. These two equalities carry that result
    // over to the title in its own case and in lower case.
    EXPECT_EQ(read(dir / "by-title.wav").channels, byId.channels);
    EXPECT_EQ(read(dir / "any-case.wav").channels, byId.channels);

    trv::Processor reference = trv::vst3::test::referenceProcessor(44100.0);
    // The setting has to be in place before the first sample is processed, because the tool's
    // render has it from the start. The reference is not told about the block size of 64, so a
    // match also means that the division into blocks does not change the sound.
    reference.setParameter(trv::Parameter::mix, 0.25);
    EXPECT_EQ(byId.channels, trv::vst3::test::processReference(reference, read(input).channels));
}

TEST_F(RenderTool, ThirtyTwoBitProcessingIsTheFloatPath) {
    const fs::path input = writeInput("stereo.wav", 2);
    // The bundle is named explicitly here, with a slash after it, a form the tool has to accept as
    // well.
    const RunResult run =
        runTool(quoted(input) + " --precision 32 --format double -o " + quoted(dir / "out32.wav") +
                " --bundle '" + ZTV_TEST_BUNDLE + "/'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The test file holds doubles. Narrowing them to float first gives the reference the same
    // input precision that `--precision 32` asks for, and `processReference` then runs on float
    // samples.
    trv::vst3::test::Planar<float> in32;
    for (const auto& channel : read(input).channels)
        in32.emplace_back(channel.begin(), channel.end());
    trv::Processor reference = trv::vst3::test::referenceProcessor(44100.0);
    const auto expected = trv::vst3::test::processReference(reference, in32);
    const Audio out = read(dir / "out32.wav");
    // The loop below indexes both channels, so a wrong count must end the test before it.
    ASSERT_EQ(out.channels.size(), 2u);
    // A float stored as a double keeps its exact value, so narrowing the file's samples back loses
    // nothing and the comparison can be exact.
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ(std::vector<float>(out.channels[c].begin(), out.channels[c].end()), expected[c]);
}

// Every case runs against the same folder, and most of them name the same existing file as output.
// `expectOneLineError` demands exit status 1, exactly one line and the tool's name in front, so a
// case that fails with extra output does not pass either.
TEST_F(RenderTool, FailuresGiveOneLineAndLeaveAnExistingOutputAlone) {
    const fs::path stereo = writeInput("stereo.wav", 2);
    const fs::path output = dir / "existing.wav";
    {
        // The inner scope closes the stream, so the text is on disk before the tool first runs.
        // The same file later serves as the input that is not audio.
        std::ofstream keep(output);
        keep << "previous result";
    }
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 3;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((dir / "three.wav").string().c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // Thirty zero samples are ten frames of three channels, the layout `sf_writef_short`
        // expects: it counts frames, not samples.
        const short frames[30] = {};
        sf_writef_short(file, frames, 10);
        sf_close(file);
    }
    const std::string to = " -o " + quoted(output);
    // `arguments` is a `std::string` because it is put together from the test's own folder at run
    // time; the other two members are literals. `message` need only occur somewhere in the error
    // line.
    const struct {
        const char* name;
        std::string arguments;
        const char* message;
    } cases[] = {
        {"unknown parameter", quoted(stereo) + " --set Drive=0.5" + to, "unknown parameter"},
        {"text the effect does not read", quoted(stereo) + " --set Gain=half" + to,
         "does not read"},
        {"Meter Mode as text", quoted(stereo) + " --set 'Meter Mode=Out'" + to, "does not read"},
        {"non-finite value", quoted(stereo) + " --set Gain=nan" + to, "not a finite number"},
        {"overflowing value", quoted(stereo) + " --set Gain=1e999" + to, "not a finite number"},
        {"overflowing value with a unit", quoted(stereo) + " --set 'Gain=1e309 dB'" + to,
         "not a finite number"},
        {"infinity with a unit", quoted(stereo) + " --set 'Gain=inf dB'" + to,
         "not a finite number"},
        {"NaN with a unit", quoted(stereo) + " --set 'Mix=nan%'" + to, "not a finite number"},
        {"negative overflow with a unit", quoted(stereo) + " --set 'Input Gain=-1e400 dB'" + to,
         "not a finite number"},
        {"number followed by a letter", quoted(stereo) + " --set Gain=2O" + to,
         "Gain takes a number in dB, or a normalized number from 0 to 1"},
        {"number followed by another unit", quoted(stereo) + " --set Gain=27abc" + to,
         "does not read \"27abc\""},
        {"unit of another parameter", quoted(stereo) + " --set Mix=50dB" + to, "does not read"},
        {"hexadecimal number", quoted(stereo) + " --set Gain=0x1p5" + to, "does not read"},
        {"switch word with more after it", quoted(stereo) + " --set LoFi=onward" + to,
         "LoFi takes off or on, a number, or a normalized number from 0 to 1"},
        {"state file that is a folder", quoted(stereo) + " --state-in " + quoted(dir) + to,
         "is a folder"},
        {"state file that never ends", quoted(stereo) + " --state-in /dev/zero" + to,
         "larger than 1 MB"},
        {"preset that is a folder", "--preset-info " + quoted(dir), "is a folder"},
        {"preset that never ends", "--preset-info /dev/urandom", "larger than 1 MB"},
        {"empty output name", quoted(stereo) + " -o ''", "needs a value"},
        {"empty preset name", "--preset-info ''", "needs a value"},
        {"missing value", quoted(stereo) + " --set Gain" + to, "NAME=VALUE"},
        {"missing state", quoted(stereo) + " --state-in " + quoted(dir / "none.bin") + to,
         "cannot read"},
        {"refused state", quoted(stereo) + " --state-in " + quoted(stereo) + to,
         "refused the state"},
        {"unknown option", quoted(stereo) + " --loud" + to, "unknown option"},
        {"bad block size", quoted(stereo) + " --block 0" + to, "--block"},
        {"bad precision", quoted(stereo) + " --precision 16" + to, "--precision"},
        {"unreadable input", quoted(dir / "missing.wav") + to, "cannot read"},
        {"not audio", quoted(output) + " -o " + quoted(dir / "x.wav"), "cannot read"},
        {"three channels", quoted(dir / "three.wav") + to, "3 channels"},
        {"unwritable output", quoted(stereo) + " -o " + quoted(dir / "no" / "such.wav"),
         "cannot write"},
        {"not a bundle", quoted(stereo) + " --bundle " + quoted(dir) + to, "not a module"},
    };
    for (const auto& c : cases) {
        // Names the failing case in the report, since the checks themselves sit in a shared
        // helper.
        SCOPED_TRACE(c.name);
        expectOneLineError(runTool(c.arguments), c.message);
    }
    // Read once after all the cases, so an output replaced or emptied by any one of them is
    // noticed here.
    std::ifstream kept(output);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "previous result");

    // The same input and output without a fault must succeed and replace the text. This shows that
    // the file could be written all along, so it was the failures that left it alone.
    const RunResult run = runTool(quoted(stereo) + to);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(read(output).channels.size(), 2u);
    // Also covers the other output names used above: neither `x.wav` nor the folder `no` may have
    // been created by a failed run.
    EXPECT_TRUE(strayFiles({"stereo.wav", "three.wav", "existing.wav"}).empty());
}

using trv::test::pngSize;

TEST_F(RenderTool, DrawsTheEditorAfterTheRenderAtItsContentScale) {
    // The scale multiplies both sides: 390 by 573 at the default becomes 780 by 1146 at 2.
    const struct {
        const char* scale;
        std::uint32_t width, height;
    } cases[] = {{"", 390, 573}, {" --editor-scale 2", 780, 1146}};
    // Both runs write the same `editor.png`, so the second must replace the first, and the picture
    // left after the loop is the one at scale 2.
    for (const auto& c : cases) {
        const RunResult run = runTool("--out-dir " + quoted(dir) + " --editor-png " +
                                      quoted(dir / "editor.png") + c.scale);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(pngSize(dir / "editor.png"), (std::pair{c.width, c.height})) << c.scale;
    }
    EXPECT_TRUE(strayFiles({"demo-dry.wav", "demo-processed.wav", "editor.png"}).empty());
    // A picture that cannot be written fails the run and leaves the earlier one alone.
    expectOneLineError(runTool("--out-dir " + quoted(dir) + " --editor-png " +
                               quoted(dir / "missing" / "editor.png")),
                       "--editor-png");
    // 780 by 1146 is the size from the last successful run. The failed run asked for no scale, so
    // a picture of its own would have measured 390 by 573.
    EXPECT_EQ(pngSize(dir / "editor.png"), (std::pair<std::uint32_t, std::uint32_t>{780, 1146}));
}

TEST(RenderOptions, ParsesEveryOptionAndKeepsDefaults) {
    RenderOptions defaults;
    std::string error;
    // An empty command line is valid. It leaves `input` empty, and that is the state in which the
    // tool renders the demo.
    ASSERT_TRUE(parseRenderOptions({}, defaults, error));
    EXPECT_EQ(defaults.blockSize, 512);
    EXPECT_EQ(defaults.precision, 64);
    EXPECT_EQ(defaults.format, SampleFormat::float32);
    EXPECT_EQ(defaults.outDir, "out");
    EXPECT_TRUE(defaults.input.empty());

    RenderOptions options;
    // The two settings must come out in the order given. The parser keeps "6" as a name just like
    // "Gain" and does not turn it into a number or a title.
    ASSERT_TRUE(parseRenderOptions({"in.flac", "--block", "64", "--precision", "32", "--format",
                                    "pcm24", "--set", "Gain=0.5", "--set", "6=1", "-o", "x.wav",
                                    "--bundle", "b.vst3", "--out-dir", "d"},
                                   options, error))
        << error;
    EXPECT_EQ(options.input, "in.flac");
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_EQ(options.precision, 32);
    EXPECT_EQ(options.format, SampleFormat::pcm24);
    ASSERT_EQ(options.settings.size(), 2u);
    EXPECT_EQ(options.settings[0].name, "Gain");
    EXPECT_EQ(options.settings[0].normalized, 0.5);
    EXPECT_EQ(options.settings[1].name, "6");
    EXPECT_EQ(options.settings[1].normalized, 1.0);
    EXPECT_EQ(options.output, "x.wav");
    EXPECT_EQ(options.bundle, "b.vst3");
    EXPECT_EQ(options.outDir, "d");
    EXPECT_FALSE(options.listParameters);

    // Each command line is parsed into fresh options, so a value found afterwards cannot be left
    // over from an earlier parse.
    RenderOptions state;
    ASSERT_TRUE(parseRenderOptions(
        {"--state-in", "a.state", "--state-out", "b.state", "--list-params"}, state, error))
        << error;
    EXPECT_EQ(state.stateIn, "a.state");
    EXPECT_EQ(state.stateOut, "b.state");
    EXPECT_TRUE(state.listParameters);

    RenderOptions preset;
    // `--bundle` may accompany `--preset-info`, unlike an input file, `--set` or `--state-in`,
    // which the test of malformed command lines expects to be refused.
    ASSERT_TRUE(
        parseRenderOptions({"--preset-info", "p.vstpreset", "--bundle", "b.vst3"}, preset, error))
        << error;
    EXPECT_EQ(preset.presetInfo, "p.vstpreset");
    EXPECT_TRUE(preset.input.empty());
}

// A plain number from 0 to 1 is normalized; anything else is left for the effect to read.
TEST(RenderOptions, PlainNumbersFromZeroToOneAreNormalizedTheRestIsText) {
    // An empty optional does not mean an error, only that the value stays text. "0x1p-1" would be
    // 0.5 as a hexadecimal number and " 0.5" differs only by a space, yet both are left as text,
    // whereas "1." and "+0.5" count as plain numbers.
    const struct {
        const char* value;
        std::optional<double> normalized;
    } cases[] = {
        {"0.5", 0.5},
        {"1", 1.0},
        {"0", 0.0},
        {".25", 0.25},
        {"1e-1", 0.1},
        {"27", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"on", std::nullopt},
        {"1%", std::nullopt},
        {"0.5 dB", std::nullopt},
        {" 0.5", std::nullopt},
        {"0x1p-1", std::nullopt},
        {"1.", 1.0},
        {"+0.5", 0.5},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"-0.5", std::nullopt},
    };
    for (const auto& c : cases) {
        RenderOptions options;
        std::string error;
        // Parsing has to succeed even for "." or "1e": whether such text means anything is not
        // decided at this stage.
        ASSERT_TRUE(parseRenderOptions({"--set", std::string("Mix=") + c.value}, options, error))
            << error;
        ASSERT_EQ(options.settings.size(), 1u);
        EXPECT_EQ(options.settings[0].name, "Mix");
        // The text is kept exactly as typed, also when a normalized value was found.
        EXPECT_EQ(options.settings[0].text, c.value);
        EXPECT_EQ(options.settings[0].normalized, c.normalized) << c.value;
    }
}

TEST(RenderOptions, RefusesMalformedCommandLines) {
    // Non-finite values such as "Gain=1e999" are refused while parsing, although other text is
    // passed on. The scales 0.49 and 4.5 are well-formed numbers that are refused for their size,
    // while "12x" and "2x" fail for what follows the number.
    const std::vector<std::vector<std::string>> cases = {
        {"--block"},
        {"--block", "-4"},
        {"--block", "12x"},
        {"--precision", "8"},
        {"--format", "mp3"},
        {"--set", "=0.5"},
        {"--set", "Gain="},
        {"--set", "Gain=1e999"},
        {"--set", "Gain=inf"},
        {"a.wav", "b.wav"},
        {"--frobnicate"},
        {"--state-in"},
        {"--state-out"},
        {"--preset-info"},
        // A preset is shown as it is: nothing on top of it, nothing rendered.
        {"--preset-info", "p.vstpreset", "in.wav"},
        {"--preset-info", "p.vstpreset", "--set", "Gain=0.5"},
        {"--preset-info", "p.vstpreset", "--state-in", "a.state"},
        {"--editor-png"},
        {"--editor-scale", "0.49"},
        {"--editor-scale", "4.5"},
        {"--editor-scale", "nan"},
        {"--editor-scale", "2x"},
        // An empty value is no value: --preset-info "" would otherwise render the demo.
        {"--state-in", ""},
        {"--state-out", ""},
        {"--editor-png", ""},
        {"-o", ""},
        {"--preset-info", ""},
        {"--bundle", ""},
        {"--out-dir", ""},
        {""},
    };
    for (const auto& args : cases) {
        RenderOptions options;
        std::string error;
        // Several cases share their first word, so the argument count is printed with it.
        // `args[0]` needs at least one element in each list; the last case is a list holding an
        // empty string, not an empty list.
        EXPECT_FALSE(parseRenderOptions(args, options, error)) << args[0] << " " << args.size();
        EXPECT_FALSE(error.empty());
        // The tool reports a failure as a single line, so the message itself must not contain a
        // line break.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Values written the way the effect displays them (any case, spaces around the unit) give the same
// render as the normalized value, or the plainest text, they stand for.
TEST_F(RenderTool, TextValuesAreReadByTheEffect) {
    const fs::path input = writeInput("mono.wav", 1);
    // The entries go through a shell, so those with spaces bring their own quotes. The right
    // column may be text too: "Gain= 27 DB " is compared with "Gain=27", which the first pair ties
    // to the normalized 0.7868362975662361.
    const struct {
        const char* text;
        const char* normalized;
    } pairs[] = {{"Gain=27", "Gain=0.7868362975662361"},
                 {"'Gain= 27 DB '", "Gain=27"},
                 {"Gain=27db", "Gain=27"},
                 {"'Mix=25 %'", "Mix=0.25"},
                 {"LoFi=ON", "LoFi=1"},
                 {"Body=-5", "Body=0.5"},
                 {"LoFi=on", "LoFi=1"},
                 {"Mix=25%", "Mix=0.25"},
                 {"'Input Gain=-12 dB'", "'Input Gain=0.7'"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.text);
        // `-o` stands last so that the file name can be appended directly; `--set` then follows
        // it.
        const std::string common = quoted(input) + " --format double --block 64 -o ";
        ASSERT_EQ(runTool(common + quoted(dir / "text.wav") + " --set " + pair.text).exitCode, 0);
        ASSERT_EQ(
            runTool(common + quoted(dir / "plain.wav") + " --set " + pair.normalized).exitCode, 0);
        // Compared without tolerance and in double format, so the text must lead to the same
        // render, not merely a close one.
        EXPECT_EQ(read(dir / "text.wav").channels, read(dir / "plain.wav").channels);
    }
}

TEST_F(RenderTool, ListParamsShowsValuesAfterStateAndSettings) {
    const RunResult plain = runTool("--list-params");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    // Counts line ends, so an additional message or a missing row fails even if the rows searched
    // for below are right.
    EXPECT_EQ(std::count(plain.output.begin(), plain.output.end(), '\n'), 11) << plain.output;
    // The search text includes the padding between the columns, so a change to the column widths
    // or to the number of decimals has to be made here as well.
    EXPECT_NE(plain.output.find("Gain         \"dB\"    0.786836  27.0"), std::string::npos)
        << plain.output;
    EXPECT_NE(plain.output.find("Input Gain   \" dB\"   0.800000  0.0"), std::string::npos)
        << plain.output;
    EXPECT_NE(plain.output.find("Meter Mode   \"\"      0.500000  Gain Reduction"),
              std::string::npos)
        << plain.output;

    // Starts from the defaults and changes two values, so the record is a complete state in which
    // only Mix and LoFi differ from the first listing.
    RuntimeValues values = kRuntimeDefaults;
    values[trv::Parameter::mix] = 0.375;
    values[trv::Parameter::loFi] = 1.0;
    const fs::path state = dir / "state.bin";
    // The record is built by the test helpers and not saved by the tool, so reading a state is
    // tested here independently of writing one.
    const auto record = vst3::test::stateRecord(vst3::test::slotEntries(values));
    std::string error;
    ASSERT_TRUE(
        writeStateFile(state.string(), std::vector<char>(record.begin(), record.end()), error));
    const RunResult restored =
        runTool("--list-params --state-in " + quoted(state) + " --set Gain=27");
    ASSERT_EQ(restored.exitCode, 0) << restored.output;
    // The text ends at "37", so this accepts whatever decimals the effect shows after it for
    // 0.375.
    EXPECT_NE(restored.output.find("Mix          \" %\"    0.375000  37"), std::string::npos)
        << restored.output;
    EXPECT_NE(restored.output.find("LoFi         \"\"      1.000000  on"), std::string::npos)
        << restored.output;
    EXPECT_NE(restored.output.find("Gain         \"dB\"    0.786836  27.0"), std::string::npos)
        << restored.output;
}

// A saved state holds the render's settings, and a restored one reaches the processor, Module On
// included, before the first block.
TEST_F(RenderTool, StatesAreSavedAfterAndRestoredBeforeRendering) {
    const fs::path input = writeInput("stereo.wav", 2);
    const fs::path state = dir / "saved.state";
    // The state is saved by a run that also renders, with one setting given as a normalized number
    // and one as text. Both must end up in the file as plain values.
    const RunResult save = runTool(quoted(input) + " --set Mix=0.25 --set LoFi=on -o " +
                                   quoted(dir / "first.wav") + " --state-out " + quoted(state));
    ASSERT_EQ(save.exitCode, 0) << save.output;
    // These values are used twice: as the record the saved file must equal, and as the settings of
    // the reference processor for the second render.
    RuntimeValues expected = kRuntimeDefaults;
    expected[trv::Parameter::mix] = 0.25;
    expected[trv::Parameter::loFi] = 1.0;
    std::vector<char> saved;
    std::string error;
    ASSERT_TRUE(readStateFile(state.string(), saved, error)) << error;
    // The whole record is compared byte for byte, so the parameters that were not set must be
    // stored with their defaults, and "on" must be stored as 1.0.
    EXPECT_EQ(vst3::test::Bytes(saved.begin(), saved.end()),
              vst3::test::stateRecord(vst3::test::slotEntries(expected)));

    // No `--set` this time: Mix and LoFi can reach this render only through the state file.
    const RunResult restore = runTool(quoted(input) + " --format double -o " +
                                      quoted(dir / "second.wav") + " --state-in " + quoted(state));
    ASSERT_EQ(restore.exitCode, 0) << restore.output;
    trv::Processor reference = vst3::test::referenceProcessor(44100.0);
    // Every slot is applied, not just the two changed ones, and before any audio is processed. A
    // state that arrived after the first block would make the start of the file differ.
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        vst3::test::applyTo(reference, kParameterIds[slot], expected.load(slot));
    EXPECT_EQ(read(dir / "second.wav").channels,
              vst3::test::processReference(reference, read(input).channels));
}

TEST(ProgressBar, DrawsOnlyOnATerminalAfterTheFirstSecond) {
    ProgressBar hidden(false);
    // Without a terminal nothing is drawn even five seconds in, and `finish` has nothing to wipe.
    EXPECT_EQ(hidden.update(0.5, 5.0), "");
    EXPECT_EQ(hidden.finish(), "");

    ProgressBar bar(true);
    // 0.9 seconds is still within the first second, so the bar stays silent, and finishing then
    // must not send a wipe for a line that was never drawn.
    EXPECT_EQ(bar.update(0.1, 0.9), "");
    EXPECT_EQ(bar.finish(), "");
    const std::string quarter = bar.update(0.25, 1.2);
    // The bar has 40 cells, and a quarter of them is 10. The percentage is padded to three places,
    // so the line keeps its length from 25% to 100%.
    EXPECT_EQ(quarter, "\r[" + std::string(10, '#') + std::string(30, '-') + "]  25%");
    // 25.1% still shows as 25% with 10 cells filled. The line would look the same, so nothing is
    // sent.
    EXPECT_EQ(bar.update(0.251, 1.3), "");
    // Progress beyond the end is held at 100%, which keeps the bar at 40 cells.
    EXPECT_EQ(bar.update(2.0, 1.4), "\r[" + std::string(40, '#') + "] 100%");
    const std::string wipe = bar.finish();
    // The drawn line is a carriage return and 47 visible characters: 42 for the bar with its
    // brackets and 5 for the percentage. The wipe covers these 47 with spaces and returns to the
    // line's start.
    EXPECT_EQ(wipe, "\r" + std::string(quarter.size() - 1, ' ') + "\r");
    // Once wiped, the line counts as not drawn, so a second `finish` sends nothing.
    EXPECT_EQ(bar.finish(), "");
}

} // namespace
} // namespace trv::render
