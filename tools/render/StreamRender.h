#pragma once

#include "AudioFile.h"
#include "AudioSource.h"
#include "PluginInstance.h"
#include "ProgressBar.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace trv::render {

using Clock = std::chrono::steady_clock;

struct RenderTiming {
    std::int64_t frames = 0;
    double seconds = 0.0;           // from the first read to the last write
    double firstBlockSeconds = 0.0; // from `loadStart` to the end of the first processed block
};

// Runs `source` through the started effect in blocks of `blockSize` frames, each one read,
// processed and written to `processed` (the unprocessed block to `dry`, when given) before the next
// is read, so memory use does not grow with the length. An empty source still gets one empty
// block, which delivers queued parameter changes. The progress bar follows the source's announced
// length. False with a one-line `error` when the effect refuses a block or a block cannot be
// written; whether the source was read to its end is for the caller to ask it.
bool renderStream(host::PluginInstance& plugin, AudioSource& source, int blockSize,
                  bool doublePrecision, WavWriter& processed, WavWriter* dry, ProgressBar& progress,
                  Clock::time_point loadStart, RenderTiming& timing, std::string& error);

} // namespace trv::render
