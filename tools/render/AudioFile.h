#pragma once

#include "AudioSource.h"
#include "FileReplacement.h"
#include "RenderOptions.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace trv::render {

// Planar audio with its rate.
struct Audio {
    double sampleRate = 0.0;
    std::vector<std::vector<double>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

struct SoundFileCloser {
    void operator()(sf_private_tag* file) const;
};
using SoundFile = std::unique_ptr<sf_private_tag, SoundFileCloser>;

// Any mono or stereo file libsndfile reads, read a block at a time.
class AudioFileReader final : public AudioSource {
public:
    // Null with a one-line `error` when the file cannot be read or has another channel count or
    // no valid rate. "-" is standard input, checked as the file or pipe it is.
    static std::unique_ptr<AudioFileReader> open(const std::string& name, std::string& error);

    double sampleRate() const override { return rate; }
    int channels() const override { return channelCount; }
    std::int64_t frames() const override { return announced; }
    std::size_t read(double* interleaved, std::size_t count) override;
    // Before any reading already for a file whose header announces more than the file holds
    // (libsndfile would quietly read only what is there; see AnnouncedLength); after reading,
    // also for a decoding error and for an end before the announced length.
    std::string shortfall() const override;

private:
    AudioFileReader() = default;

    SoundFile file;
    std::string path;
    double rate = 0.0;
    int channelCount = 0;
    std::int64_t inFile = 0;    // frames libsndfile found
    std::int64_t announced = 0; // frames the header announces, at least inFile
    bool lengthIsExact = false; // false for formats whose frame count is an estimate
    std::string cut;            // how the header shows the file cut short; empty: it does not
    std::int64_t position = 0;
    bool ended = false;
};

// The stream a WavWriter writes through, with the first write error seen.
struct WriteStream {
    std::FILE* stream = nullptr;
    int error = 0; // errno of the first failure; 0: none
};

// A WAV file written a block at a time into a PendingFile, which it puts in place on commit();
// dropped uncommitted, it leaves nothing behind.
class WavWriter {
public:
    // Null with a one-line `error` when the file cannot be started. `plannedFrames` (0: not
    // known) chooses the header: a WAV file cannot hold more than 4 GB of samples, so a longer or
    // unknown length is written as RF64, which libsndfile turns back into plain WAV on closing
    // when the samples fit.
    static std::unique_ptr<WavWriter> create(std::unique_ptr<PendingFile> target, double sampleRate,
                                             int channels, SampleFormat format,
                                             std::int64_t plannedFrames, std::string& error);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    const std::string& path() const { return pending->path(); }
    PendingFile& target() { return *pending; }
    // `count` interleaved frames; false when they could not be written.
    bool write(const double* interleaved, std::size_t count);
    // The one-line error for a failed write, with its cause when known.
    std::string writeError() const;
    // Completes the file: its header, every buffered byte and the sync to the disk, and then
    // checks that the file holds every frame written. False with a one-line `error` on failure.
    bool finish(std::string& error);
    // finish(), then moves the file into place.
    bool commit(std::string& error);

private:
    explicit WavWriter(std::unique_ptr<PendingFile> target) : pending(std::move(target)) {}

    // In the order of taking down: the sound file writes its header through the stream, which is
    // closed before the pending file removes an unfinished file.
    std::unique_ptr<PendingFile> pending;
    std::vector<char> streamBuffer;
    WriteStream out;
    SoundFile file;
    std::int64_t written = 0;
    bool failed = false;
};

// The whole of a file, for short material. False with a one-line `error` when it cannot be read
// or ends before its announced length.
bool readAudio(const std::string& path, Audio& audio, std::string& error);

// Writes a whole WAV file, replacing an existing one only once the new one is complete.
bool writeWav(const std::string& path, const Audio& audio, SampleFormat format, std::string& error);

} // namespace trv::render
