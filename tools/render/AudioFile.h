#pragma once

#include "RenderOptions.h"

#include <string>
#include <vector>

namespace trv::render {

// Planar audio with its rate.
struct Audio {
    double sampleRate = 0.0;
    std::vector<std::vector<double>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads any file libsndfile reads. False with a one-line `error` when it cannot be read.
bool readAudio(const std::string& path, Audio& audio, std::string& error);

// Writes a WAV file. An existing file is replaced only once the new one is complete: the samples
// go to a temporary file in the same folder, which is then renamed over the target.
bool writeWav(const std::string& path, const Audio& audio, SampleFormat format, std::string& error);

} // namespace trv::render
