/*
 * Pulls interleaved doubles from a source in large chunks, cuts each chunk into blocks for the
 * effect, and writes the results in the same chunks. Samples are spread into the effect's channel
 * buffers, converted to its sample size, and gathered again after each block. The optional dry
 * copy is written before its chunk is processed. Progress goes to stderr and is finished on
 * success and on failure alike, so that later output starts cleanly.
 */
#include "StreamRender.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace trv::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The SDK's bus structure keeps the 32 and 64 bit channel pointers in a union, so the sample type
// must match the size the effect was set up for.
template <typename Sample> Sample** channelsOf(AudioBusBuffers& bus) {
    if constexpr (sizeof(Sample) == 8)
        return bus.channelBuffers64;
    else
        return bus.channelBuffers32;
}

void show(const std::string& text) {
    if (text.empty())
        return;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Files are read and written this many frames at a time, in whole blocks: a read and a write
// per block of 512 frames took a quarter of the time in system calls.
constexpr std::size_t kChunkFrames = 1 << 16;

template <typename Sample>
bool renderBlocks(host::PluginInstance& plugin, AudioSource& source, std::size_t blockSize,
                  WavWriter& processed, WavWriter* dry, ProgressBar& progress,
                  Clock::time_point loadStart, RenderTiming& timing, std::string& error) {
    const Clock::time_point start = Clock::now();
    const auto channels = static_cast<std::size_t>(source.channels());
    const double length = static_cast<double>(source.frames());
    // Rounds the chunk down to whole blocks, with at least one. A block size of 512 gives 128
    // blocks, or 65536 frames; 1000 gives 65 blocks, or 65000 frames; 100000 is larger than a
    // chunk and gives one block. `blockSize` must not be zero.
    const std::size_t chunkFrames = blockSize * std::max<std::size_t>(1, kChunkFrames / blockSize);
    // Looked up once, so the effect's buffers must stay in place for the whole render and hold at
    // least `blockSize` frames per channel.
    Sample** in = channelsOf<Sample>(plugin.processData.inputs[0]);
    Sample** out = channelsOf<Sample>(plugin.processData.outputs[0]);
    std::vector<double> dryChunk(chunkFrames * channels);
    std::vector<double> wetChunk(chunkFrames * channels);
    auto stop = [&](std::string message) {
        show(progress.finish()); // the error starts a line of its own
        error = std::move(message);
        return false;
    };
    for (bool first = true;;) {
        const std::size_t got = source.read(dryChunk.data(), chunkFrames);
        // An empty first read falls through, so that an empty source still reaches the effect
        // once.
        if (got == 0 && !first)
            break;
        if (dry && !dry->write(dryChunk.data(), got))
            return stop(dry->writeError());
        // `first` lets the body run once with zero frames for an empty source; it is cleared
        // inside, which ends the loop.
        for (std::size_t offset = 0; offset < got || first; offset += blockSize) {
            // The last block may be short: 1300 frames in blocks of 512 run as 512, 512 and 276.
            const std::size_t count = std::min(blockSize, got - offset);
            const double* dryBlock = dryChunk.data() + offset * channels;
            for (std::size_t c = 0; c < channels; ++c) {
                for (std::size_t i = 0; i < count; ++i)
                    in[c][i] = static_cast<Sample>(dryBlock[i * channels + c]);
            }
            const tresult result = plugin.processBlock(static_cast<int32>(count));
            if (result != kResultOk)
                return stop("the effect refused a block (result " + std::to_string(result) + ")");
            // Counted from `loadStart`, so it includes the time spent before this function was
            // called.
            if (first)
                timing.firstBlockSeconds = secondsSince(loadStart);
            first = false;
            double* wetBlock = wetChunk.data() + offset * channels;
            for (std::size_t c = 0; c < channels; ++c) {
                for (std::size_t i = 0; i < count; ++i)
                    wetBlock[i * channels + c] = out[c][i];
            }
        }
        if (!processed.write(wetChunk.data(), got))
            return stop(processed.writeError());
        timing.frames += static_cast<std::int64_t>(got);
        // A source that announces no length gets no progress updates, which also avoids a division
        // by zero.
        if (length > 0.0)
            show(progress.update(static_cast<double>(timing.frames) / length, secondsSince(start)));
        // A short read is taken as the end. When the length is an exact multiple of the chunk, the
        // next read returns zero and the loop ends at its top instead.
        if (got < chunkFrames)
            break;
    }
    show(progress.finish());
    timing.seconds = secondsSince(start);
    return true;
}

} // namespace

bool renderStream(host::PluginInstance& plugin, AudioSource& source, int blockSize,
                  bool doublePrecision, WavWriter& processed, WavWriter* dry, ProgressBar& progress,
                  Clock::time_point loadStart, RenderTiming& timing, std::string& error) {
    const auto block = static_cast<std::size_t>(blockSize);
    return doublePrecision ? renderBlocks<double>(plugin, source, block, processed, dry, progress,
                                                  loadStart, timing, error)
                           : renderBlocks<float>(plugin, source, block, processed, dry, progress,
                                                 loadStart, timing, error);
}

} // namespace trv::render
