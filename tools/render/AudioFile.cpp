#include "AudioFile.h"

#include "FileReplacement.h"

#include <sndfile.h>

#include <cstdio>
#include <memory>

namespace trv::render {

namespace {

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, FileCloser>;

constexpr std::size_t kChunkFrames = 4096;

int subtypeOf(SampleFormat format) {
    switch (format) {
    case SampleFormat::pcm16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::float64:
        return SF_FORMAT_DOUBLE;
    case SampleFormat::float32:
        break;
    }
    return SF_FORMAT_FLOAT;
}

} // namespace

bool readAudio(const std::string& path, Audio& audio, std::string& error) {
    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels != 1 && info.channels != 2) {
        error = path + " has " + std::to_string(info.channels) +
                " channels; only mono and stereo files can be rendered";
        return false;
    }
    if (info.samplerate <= 0) {
        error = path + " has no valid sample rate";
        return false;
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    audio.sampleRate = info.samplerate;
    audio.channels.assign(channels, {});
    std::vector<double> chunk(kChunkFrames * channels);
    for (;;) {
        const sf_count_t got =
            sf_readf_double(file.get(), chunk.data(), static_cast<sf_count_t>(kChunkFrames));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            for (std::size_t c = 0; c < channels; ++c)
                audio.channels[c].push_back(chunk[static_cast<std::size_t>(i) * channels + c]);
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        error = "cannot read " + path + ": " + sf_strerror(file.get());
        return false;
    }
    return true;
}

bool writeWav(const std::string& path, const Audio& audio, SampleFormat format,
              std::string& error) {
    const std::string temporary = temporaryPathFor(path);
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = static_cast<int>(audio.channels.size());
    info.format = SF_FORMAT_WAV | subtypeOf(format);
    SoundFile file(sf_open(temporary.c_str(), SFM_WRITE, &info));
    if (!file) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Values beyond full scale are kept in float files and clipped in PCM ones.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const std::size_t channels = audio.channels.size();
    std::vector<double> chunk(kChunkFrames * channels);
    bool ok = true;
    for (std::size_t start = 0; ok && start < audio.frames(); start += kChunkFrames) {
        const std::size_t count = std::min(kChunkFrames, audio.frames() - start);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < channels; ++c)
                chunk[i * channels + c] = audio.channels[c][start + i];
        }
        ok = sf_writef_double(file.get(), chunk.data(), static_cast<sf_count_t>(count)) ==
             static_cast<sf_count_t>(count);
    }
    if (ok)
        sf_write_sync(file.get());
    const bool closed = sf_close(file.release()) == 0;
    if (!ok || !closed) {
        error = "cannot write " + path + ": the file could not be completed";
        std::remove(temporary.c_str());
        return false;
    }
    return moveIntoPlace(temporary, path, error);
}

} // namespace trv::render
