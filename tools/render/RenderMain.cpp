// Renders audio offline through a VST3 effect, loaded the way a host loads it.
#include "AudioFile.h"
#include "DemoSignal.h"
#include "EditorPicture.h"
#include "EffectState.h"
#include "FileReplacement.h"
#include "FileSystem.h"
#include "ParameterValueText.h"
#include "PluginInstance.h"
#include "ProgressBar.h"
#include "RenderEntry.h"
#include "RenderOptions.h"
#include "StateFile.h"
#include "StreamRender.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <cstdio>
#include <filesystem>
#include <iterator>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace trv::render;

constexpr double kDemoSampleRate = 48000.0;

int fail(const std::string& message) {
    std::fprintf(stderr, "ztv_render: %s\n", message.c_str());
    return 1;
}

// Every parameter with its current normalized value and the effect's text for it. Units are
// quoted because their spacing is part of them.
void listParameters(const trv::host::PluginInstance& plugin) {
    IEditController& controller = *plugin.controller();
    std::printf("%10s  %-12s %-7s %-9s %s\n", "ID", "Title", "Units", "Value", "Text");
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        const double value = controller.getParamNormalized(info.id);
        const std::string units = "\"" + StringConvert::convert(info.units) + "\"";
        std::printf("%10u  %-12s %-7s %-9.6f %s\n", info.id,
                    StringConvert::convert(info.title).c_str(), units.c_str(), value,
                    plugin.textOfValue(info.id, value).c_str());
    }
}

// Applies the preset to a freshly loaded effect and lists what its controller then reports, so the
// printed values are the effect's own reading of the preset. Processing is not started and no
// output is prepared.
int showPreset(const RenderOptions& options) {
    std::string error;
    const auto plugin = trv::host::PluginInstance::load(options.bundle, error);
    if (!plugin)
        return fail(error);
    VstPreset preset;
    if (!readPresetOf(*plugin, options.presetInfo, preset, error))
        return fail(error);
    if (!applyPreset(*plugin, preset, error))
        return fail(options.presetInfo + ": " + error);
    std::printf("Class ID: %s (%s)\n", classIdText(preset.classId).c_str(),
                plugin->classInfo().name().c_str());
    listParameters(*plugin);
    return 0;
}

// The command line's values through the controller, and queued for the first block, as a host
// delivers them.
bool applySettings(trv::host::PluginInstance& plugin, const RenderOptions& options,
                   std::string& error) {
    // Stops at the first setting that fails. Those before it have already reached the effect,
    // which is why the caller has to give up the run on false.
    for (const ParameterSetting& setting : options.settings) {
        const auto id = plugin.findParameter(setting.name);
        if (!id) {
            error = "unknown parameter \"" + setting.name + "\" (see --list-params)";
            return false;
        }
        // A setting that already carries a normalized number skips the text reading below, so the
        // effect's text functions are asked only for settings given as text.
        std::optional<double> value = setting.normalized;
        if (!value) {
            // Taken only when read whole; the effect's own reader stops at the first character
            // it does not know.
            const ValueForms forms = valueFormsOf(plugin, *id);
            const ValueTextKind kind = classifyValueText(setting.text, forms);
            if (kind == ValueTextKind::notFinite) {
                error =
                    "--set " + setting.name + ": \"" + setting.text + "\" is not a finite number";
                return false;
            }
            // A malformed text leaves the value empty and so shares the message below with a text
            // of a known form that the effect still refuses.
            if (kind != ValueTextKind::malformed)
                value = plugin.valueFromText(*id, setting.text);
            if (!value) {
                error = "--set " + setting.name + ": the effect does not read \"" + setting.text +
                        "\"; " + describeValueForms(forms);
                return false;
            }
        }
        plugin.controller()->setParamNormalized(*id, *value);
        plugin.queueParameter(*id, *value);
    }
    return true;
}

// Every file a render writes, prepared before anything is rendered: a missing folder, a target
// that is a folder or two outputs naming one file stop the run before any file changes.
struct Outputs {
    // A null member means that the output was not asked for, or that its file has been handed on
    // to a WavWriter.
    std::unique_ptr<PendingFile> dry; // the demo's unprocessed signal
    std::unique_ptr<PendingFile> processed;
    std::unique_ptr<PendingFile> state;
    std::unique_ptr<PendingFile> picture;
};

bool prepareOutputs(const RenderOptions& options, Outputs& outputs, std::string& error) {
    const bool demo = options.input.empty();
    // An input of songs/take.flac gives "take", and with no output named the result is
    // take-processed.wav in the output folder.
    const std::string name =
        demo ? "demo" : std::filesystem::u8path(options.input).stem().u8string();
    std::string processedPath = options.output;
    // The folder is made only when something goes into it: the demo's dry file does even when the
    // processed output is named elsewhere. A failure here is left to show when the pending file is
    // created.
    if (processedPath.empty() || demo) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::u8path(options.outDir), ignored);
    }
    if (processedPath.empty())
        processedPath = (std::filesystem::u8path(options.outDir) /
                         std::filesystem::u8path(name + "-processed.wav"))
                            .u8string();
    // The first member refers into `outputs`, so filling this table fills the caller's struct. An
    // empty path marks an output that is not wanted.
    const struct {
        std::unique_ptr<PendingFile>& file;
        std::string path;
        const char* option;
    } wanted[] = {
        {outputs.dry,
         demo ? (std::filesystem::u8path(options.outDir) / "demo-dry.wav").u8string() : "",
         "the demo's dry output"},
        {outputs.processed, processedPath, "the processed output"},
        {outputs.state, options.stateOut, "--state-out"},
        {outputs.picture, options.editorPng, "--editor-png"},
    };
    for (const auto& output : wanted) {
        if (output.path.empty())
            continue;
        output.file = PendingFile::create(output.path, error);
        if (!output.file) {
            // Only the labels that are options begin with a dash; for the audio files the message
            // stands without a prefix.
            if (output.option[0] == '-')
                error = std::string(output.option) + ": " + error;
            return false;
        }
    }
    // Compares each pair once, at most six for four outputs. It follows the creation loop because
    // sameTarget works on the pending files, not on the path texts.
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
        for (std::size_t j = i + 1; j < std::size(wanted); ++j) {
            if (wanted[i].file && wanted[j].file && wanted[i].file->sameTarget(*wanted[j].file)) {
                error = std::string(wanted[i].option) + " and " + wanted[j].option +
                        " name the same file (" + wanted[j].path + "); nothing was rendered";
                return false;
            }
        }
    }
    return true;
}

// Streams the input through the started effect into the outputs and moves them into place once
// all are complete. The effect stays loaded for the caller; the input is closed before anything
// is moved into place (Windows cannot replace a file that is open, and -o may name the input).
int renderFiles(const RenderOptions& options, std::unique_ptr<AudioSource> input, Outputs& outputs,
                trv::host::PluginInstance& plugin, Clock::time_point loadStart) {
    AudioSource& source = *input;
    std::string error;
    std::unique_ptr<WavWriter> dry;
    if (outputs.dry) {
        // The writer takes over the pending file here; from now on it is reached through
        // dry->target().
        dry = WavWriter::create(std::move(outputs.dry), source.sampleRate(), source.channels(),
                                options.format, source.frames(), error);
        if (!dry)
            return fail(error);
    }
    const auto processed =
        WavWriter::create(std::move(outputs.processed), source.sampleRate(), source.channels(),
                          options.format, source.frames(), error);
    if (!processed)
        return fail(error);

    ProgressBar progress(standardErrorIsTerminal());
    RenderTiming timing;
    // The 64-bit choice must match the sample size renderMain started the effect with; both come
    // from options.precision.
    if (!renderStream(plugin, source, options.blockSize, options.precision == 64, *processed,
                      dry.get(), progress, loadStart, timing, error))
        return fail(error);
    // Asked again after reading, since a file that looked whole when renderMain opened it may
    // prove short only once it is read.
    const std::string shortfall = source.shortfall();
    if (!shortfall.empty()) {
        return fail(shortfall + "; the readable part was rendered but not saved, and " +
                    processed->path() + " was left as it was");
    }
    // Drawn at once, while the meter's last reading is fresh.
    if (outputs.picture && !drawEditorPicture(plugin, *outputs.picture, options.editorScale, error))
        return fail(error);
    // The picture is drawn while the effect is still started; the state is taken after the stop
    // and so holds what the whole run left in the effect.
    plugin.stop();
    if (outputs.state) {
        std::vector<char> state;
        if (!stateFileContent(plugin, options.stateOut, state, error) ||
            !writeStateFile(*outputs.state, state, error))
            return fail(error);
    }
    // The audio files are completed while still pending, so a failure here leaves the old targets
    // untouched.
    if ((dry && !dry->finish(error)) || !processed->finish(error))
        return fail(error);

    // Read before the reset, which destroys the object `source` refers to; `source` must not be
    // used after it.
    const double sampleRate = source.sampleRate();
    input.reset();

    // Only now, with every output complete, is any of them put in place. The report goes to
    // stderr when the audio goes to the standard output.
    const struct {
        PendingFile* file;
        const char* label;
    } commits[] = {{dry ? &dry->target() : nullptr, "dry:       "},
                   {&processed->target(), "processed: "},
                   {outputs.state.get(), "state:     "},
                   {outputs.picture.get(), "editor:    "}};
    std::FILE* report = stdout;
    // Needs a pass of its own: the next loop prints as it goes, and the dry line would already be
    // on stdout before the processed file was found to be going there.
    for (const auto& c : commits) {
        if (c.file && c.file->isStandardOutput())
            report = stderr;
    }
    for (const auto& c : commits) {
        if (!c.file)
            continue;
        // Files are moved one at a time. If one fails, those earlier in the table are already in
        // place and stay there.
        if (!c.file->commit(error))
            return fail(error);
        std::fprintf(report, "%s%s\n", c.label, c.file->path().c_str());
    }

    // 480000 frames at 48000 Hz are 10 s; rendered in 0.5 s, they are reported as 20x real time.
    const double audioSeconds = static_cast<double>(timing.frames) / sampleRate;
    std::fprintf(report,
                 "rendered %.2f s of audio in %.3f s (%.0fx real time), %d-bit, blocks of %d; "
                 "load to first processed block %.1f ms\n",
                 audioSeconds, timing.seconds,
                 timing.seconds > 0.0 ? audioSeconds / timing.seconds : 0.0, options.precision,
                 options.blockSize, timing.firstBlockSeconds * 1000.0);
    return 0;
}

} // namespace

// Refuses in order of cost: options first, then the input, then the outputs, and only then is the
// effect loaded. The status is 0 after help, a listing or a finished render, and 1 through fail
// otherwise.
int renderMain(const std::vector<std::string>& arguments) {
    RenderOptions options;
    options.bundle = ZTV_DEFAULT_BUNDLE;
    std::string error;
    if (!parseRenderOptions(arguments, options, error))
        return fail(error + " (see --help)");
    if (options.help) {
        std::fputs(renderUsage("ztv_render").c_str(), stdout);
        return 0;
    }
    // Has to come before prepareOutputs, which creates the first pending files.
    removePendingFilesOnSignals("ztv_render: stopped; unfinished output files were removed\n");
    if (!options.presetInfo.empty())
        return showPreset(options);

    // An empty input means the built-in demo signal. Both branches end in an AudioSource, so the
    // rendering does not need to know which it reads.
    std::unique_ptr<AudioSource> source;
    std::vector<std::vector<double>> demo;
    if (options.input.empty()) {
        demo = demoSignal(kDemoSampleRate);
        source = std::make_unique<PlanarSource>(kDemoSampleRate, demo);
    } else {
        source = AudioFileReader::open(options.input, error);
        if (!source)
            return fail(error);
        if (const std::string shortfall = source->shortfall(); !shortfall.empty())
            return fail(shortfall + "; nothing was rendered");
    }

    Outputs outputs;
    // A listing writes no files, so `outputs` stays empty and no folder is made.
    if (!options.listParameters && !prepareOutputs(options, outputs, error))
        return fail(error);

    // Started after the input and outputs are ready, so the reported time to the first block
    // covers loading, restoring the state, the settings and the start, but not that preparation.
    const Clock::time_point loadStart = Clock::now();
    const auto plugin = trv::host::PluginInstance::load(options.bundle, error);
    if (!plugin)
        return fail(error);
    // The state goes in before the settings so that --set values win; the other way round, the
    // restored state could overwrite them.
    if (!options.stateIn.empty() && !restoreStateFile(*plugin, options.stateIn, error))
        return fail(error);
    if (!applySettings(*plugin, options, error))
        return fail(error);
    // Placed after both steps, so the list shows the values as the state and the settings left
    // them, without starting the effect.
    if (options.listParameters) {
        listParameters(*plugin);
        return 0;
    }
    // The effect runs at the source's own sample rate and channel count, the same ones the writers
    // are given.
    if (!plugin->start(source->sampleRate(), options.blockSize,
                       options.precision == 64 ? kSample64 : kSample32, source->channels(), error))
        return fail(error);
    // Ownership of the source moves along because renderFiles must close the input before it
    // replaces any file; the effect stays owned here.
    return renderFiles(options, std::move(source), outputs, *plugin, loadStart);
}
