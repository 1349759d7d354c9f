// Renders audio offline through a VST3 effect, loaded the way a host loads it.
#include "AudioFile.h"
#include "DemoSignal.h"
#include "EditorPicture.h"
#include "EffectState.h"
#include "FileReplacement.h"
#include "PluginInstance.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "StateFile.h"
#include "StreamRender.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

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
    for (const ParameterSetting& setting : options.settings) {
        const auto id = plugin.findParameter(setting.name);
        if (!id) {
            error = "unknown parameter \"" + setting.name + "\" (see --list-params)";
            return false;
        }
        const std::optional<double> value =
            setting.normalized ? setting.normalized : plugin.valueFromText(*id, setting.text);
        if (!value) {
            error = "--set " + setting.name + ": the effect does not read \"" + setting.text +
                    "\"; give a value in its units or a normalized number from 0 to 1";
            return false;
        }
        plugin.controller()->setParamNormalized(*id, *value);
        plugin.queueParameter(*id, *value);
    }
    return true;
}

// Streams the input through the started effect into the outputs and moves them into place once
// complete. The effect stays loaded for the caller.
int renderFiles(const RenderOptions& options, AudioSource& source,
                trv::host::PluginInstance& plugin, Clock::time_point loadStart) {
    std::string error;
    const bool demo = options.input.empty();
    const std::string name = demo ? "demo" : std::filesystem::path(options.input).stem().string();
    std::string outputPath = options.output;
    if (outputPath.empty() || demo) {
        std::error_code ignored;
        std::filesystem::create_directories(options.outDir, ignored);
    }
    if (outputPath.empty())
        outputPath = (std::filesystem::path(options.outDir) / (name + "-processed.wav")).string();
    std::unique_ptr<WavWriter> dry;
    if (demo) {
        const auto dryPath = (std::filesystem::path(options.outDir) / "demo-dry.wav").string();
        dry = WavWriter::create(dryPath, source.sampleRate(), source.channels(), options.format,
                                source.frames(), error);
        if (!dry)
            return fail(error);
    }
    const auto processed = WavWriter::create(outputPath, source.sampleRate(), source.channels(),
                                             options.format, source.frames(), error);
    if (!processed)
        return fail(error);

    ProgressBar progress(isatty(STDERR_FILENO) == 1);
    RenderTiming timing;
    if (!renderStream(plugin, source, options.blockSize, options.precision == 64, *processed,
                      dry.get(), progress, loadStart, timing, error))
        return fail(error);
    const std::string shortfall = source.shortfall();
    if (!shortfall.empty()) {
        return fail(shortfall + "; the readable part was rendered but not saved, and " +
                    processed->path() + " was left as it was");
    }
    // Drawn at once, while the meter's last reading is fresh; moved into place with the rest.
    std::unique_ptr<PendingFile> picture;
    if (!options.editorPng.empty()) {
        picture = std::make_unique<PendingFile>(options.editorPng);
        if (!drawEditorPicture(plugin, *picture, options.editorScale, error))
            return fail(error);
    }
    plugin.stop();

    std::vector<char> state;
    if (!options.stateOut.empty() && !stateFileContent(plugin, options.stateOut, state, error))
        return fail(error);
    if (dry) {
        if (!dry->commit(error))
            return fail(error);
        std::printf("dry:       %s\n", dry->path().c_str());
    }
    if (!processed->commit(error))
        return fail(error);
    std::printf("processed: %s\n", processed->path().c_str());
    if (!options.stateOut.empty()) {
        if (!writeStateFile(options.stateOut, state, error))
            return fail(error);
        std::printf("state:     %s\n", options.stateOut.c_str());
    }
    if (picture) {
        if (!picture->commit(error))
            return fail(error);
        std::printf("editor:    %s\n", picture->path().c_str());
    }

    const double audioSeconds = static_cast<double>(timing.frames) / source.sampleRate();
    std::printf("rendered %.2f s of audio in %.3f s (%.0fx real time), %d-bit, blocks of %d; "
                "load to first processed block %.1f ms\n",
                audioSeconds, timing.seconds,
                timing.seconds > 0.0 ? audioSeconds / timing.seconds : 0.0, options.precision,
                options.blockSize, timing.firstBlockSeconds * 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    options.bundle = ZTV_DEFAULT_BUNDLE;
    std::string error;
    if (!parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return fail(error + " (see --help)");
    if (options.help) {
        std::fputs(renderUsage("ztv_render").c_str(), stdout);
        return 0;
    }
    removePendingFilesOnSignals("ztv_render: stopped; unfinished output files were removed\n");
    if (!options.presetInfo.empty())
        return showPreset(options);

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

    const Clock::time_point loadStart = Clock::now();
    const auto plugin = trv::host::PluginInstance::load(options.bundle, error);
    if (!plugin)
        return fail(error);
    if (!options.stateIn.empty() && !restoreStateFile(*plugin, options.stateIn, error))
        return fail(error);
    if (!applySettings(*plugin, options, error))
        return fail(error);
    if (options.listParameters) {
        listParameters(*plugin);
        return 0;
    }
    if (!plugin->start(source->sampleRate(), options.blockSize,
                       options.precision == 64 ? kSample64 : kSample32, source->channels(), error))
        return fail(error);
    return renderFiles(options, *source, *plugin, loadStart);
}
