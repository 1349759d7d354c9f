// Renders audio offline through a VST3 effect, loaded the way a host loads it.
#include "AudioFile.h"
#include "DemoSignal.h"
#include "PluginInstance.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "StateFile.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

constexpr double kDemoSampleRate = 48000.0;

int fail(const std::string& message) {
    std::fprintf(stderr, "ztv_render: %s\n", message.c_str());
    return 1;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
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

void show(const std::string& text) {
    if (text.empty())
        return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Runs `input` through the started plug-in block by block into `output`.
template <typename Sample>
bool renderBlocks(trv::host::PluginInstance& plugin, const trv::render::Audio& input,
                  trv::render::Audio& output, int blockSize, Clock::time_point loadStart,
                  trv::render::ProgressBar& progress, double& firstBlockSeconds,
                  std::string& error) {
    const Clock::time_point renderStart = Clock::now();
    auto& data = plugin.processData;
    const std::size_t channels = input.channels.size();
    output.sampleRate = input.sampleRate;
    output.channels.assign(channels, std::vector<double>(input.frames()));
    for (std::size_t start = 0; start < input.frames() || start == 0; start += blockSize) {
        const std::size_t count = std::min<std::size_t>(blockSize, input.frames() - start);
        for (std::size_t c = 0; c < channels; ++c) {
            Sample* in = nullptr;
            if constexpr (sizeof(Sample) == 8)
                in = data.inputs[0].channelBuffers64[c];
            else
                in = data.inputs[0].channelBuffers32[c];
            for (std::size_t i = 0; i < count; ++i)
                in[i] = static_cast<Sample>(input.channels[c][start + i]);
        }
        const tresult result = plugin.processBlock(static_cast<int32>(count));
        if (result != kResultOk) {
            error = "the effect refused a block (result " + std::to_string(result) + ")";
            return false;
        }
        if (start == 0)
            firstBlockSeconds = secondsSince(loadStart);
        for (std::size_t c = 0; c < channels; ++c) {
            const Sample* out = nullptr;
            if constexpr (sizeof(Sample) == 8)
                out = data.outputs[0].channelBuffers64[c];
            else
                out = data.outputs[0].channelBuffers32[c];
            for (std::size_t i = 0; i < count; ++i)
                output.channels[c][start + i] = out[i];
        }
        if (input.frames() == 0)
            break;
        show(progress.update(static_cast<double>(start + count) / input.frames(),
                             secondsSince(renderStart)));
    }
    show(progress.finish());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace trv::render;
    RenderOptions options;
    options.bundle = ZTV_DEFAULT_BUNDLE;
    std::string error;
    if (!parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return fail(error + " (see --help)");
    if (options.help) {
        std::fputs(renderUsage("ztv_render").c_str(), stdout);
        return 0;
    }

    const bool demo = options.input.empty();
    Audio input;
    if (demo) {
        input.sampleRate = kDemoSampleRate;
        input.channels = demoSignal(kDemoSampleRate);
    } else if (!readAudio(options.input, input, error)) {
        return fail(error);
    }

    const Clock::time_point loadStart = Clock::now();
    auto plugin = trv::host::PluginInstance::load(options.bundle, error);
    if (!plugin)
        return fail(error);
    if (!options.stateIn.empty()) {
        std::vector<char> state;
        if (!readStateFile(options.stateIn, state, error))
            return fail(error);
        if (!plugin->restoreState(state, error))
            return fail(options.stateIn + ": " + error);
    }
    for (const ParameterSetting& setting : options.settings) {
        const auto id = plugin->findParameter(setting.name);
        if (!id)
            return fail("unknown parameter \"" + setting.name + "\" (see --list-params)");
        const std::optional<double> value =
            setting.normalized ? setting.normalized : plugin->valueFromText(*id, setting.text);
        if (!value)
            return fail("--set " + setting.name + ": the effect does not read \"" + setting.text +
                        "\"; give a value in its units or a normalized number from 0 to 1");
        // As a host does: the controller shows the value, the first block delivers it.
        plugin->controller()->setParamNormalized(*id, *value);
        plugin->queueParameter(*id, *value);
    }
    if (options.listParameters) {
        listParameters(*plugin);
        return 0;
    }
    const int32 sampleSize = options.precision == 64 ? kSample64 : kSample32;
    if (!plugin->start(input.sampleRate, options.blockSize, sampleSize,
                       static_cast<int32>(input.channels.size()), error))
        return fail(error);

    Audio output;
    double firstBlockSeconds = 0.0;
    ProgressBar progress(isatty(STDERR_FILENO) == 1);
    const Clock::time_point renderStart = Clock::now();
    const bool rendered = sampleSize == kSample64
                              ? renderBlocks<double>(*plugin, input, output, options.blockSize,
                                                     loadStart, progress, firstBlockSeconds, error)
                              : renderBlocks<float>(*plugin, input, output, options.blockSize,
                                                    loadStart, progress, firstBlockSeconds, error);
    const double renderSeconds = secondsSince(renderStart);
    if (!rendered)
        return fail(error);
    std::vector<char> state;
    if (!options.stateOut.empty() && !plugin->saveState(state, error))
        return fail(error);
    plugin.reset();

    const std::string name = demo ? "demo" : std::filesystem::path(options.input).stem().string();
    std::string outputPath = options.output;
    if (outputPath.empty() || demo) {
        std::error_code ignored;
        std::filesystem::create_directories(options.outDir, ignored);
    }
    if (outputPath.empty())
        outputPath = (std::filesystem::path(options.outDir) / (name + "-processed.wav")).string();
    if (demo) {
        const std::string dryPath =
            (std::filesystem::path(options.outDir) / "demo-dry.wav").string();
        if (!writeWav(dryPath, input, options.format, error))
            return fail(error);
        std::printf("dry:       %s\n", dryPath.c_str());
    }
    if (!writeWav(outputPath, output, options.format, error))
        return fail(error);
    std::printf("processed: %s\n", outputPath.c_str());
    if (!options.stateOut.empty()) {
        if (!writeStateFile(options.stateOut, state, error))
            return fail(error);
        std::printf("state:     %s\n", options.stateOut.c_str());
    }

    const double audioSeconds = static_cast<double>(input.frames()) / input.sampleRate;
    std::printf("rendered %.2f s of audio in %.3f s (%.0fx real time), %d-bit, blocks of %d; "
                "load to first processed block %.1f ms\n",
                audioSeconds, renderSeconds,
                renderSeconds > 0.0 ? audioSeconds / renderSeconds : 0.0, options.precision,
                options.blockSize, firstBlockSeconds * 1000.0);
    return 0;
}
