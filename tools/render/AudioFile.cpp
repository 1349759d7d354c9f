#include "AudioFile.h"

#include "AnnouncedLength.h"
#include "FileSystem.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace trv::render {

namespace {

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

// Bytes one sample takes in the uncompressed encodings; 0 for the others.
int bytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// libsndfile writes its sample data in pieces of 8 KB, one system call each; through a stdio
// stream with a large buffer the kernel sees a few hundred calls a minute of audio instead of
// tens of thousands.
constexpr std::size_t kWriteBufferBytes = 1 << 20;

WriteStream& streamOf(void* user) {
    return *static_cast<WriteStream*>(user);
}

// libsndfile goes on after a failed seek or short write of its header and reports success from
// sf_close, so every failure is noted here, with the first error's cause.
bool noteFailure(WriteStream& out, bool ok) {
    if (!ok && out.error == 0)
        out.error = errno != 0 ? errno : EIO;
    return ok;
}

SF_VIRTUAL_IO bufferedFileIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t {
        WriteStream& out = streamOf(user);
        const off_t position = ftello(out.stream);
        fseeko(out.stream, 0, SEEK_END);
        const off_t length = ftello(out.stream);
        fseeko(out.stream, position, SEEK_SET);
        return length;
    };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        WriteStream& out = streamOf(user);
        return noteFailure(out, fseeko(out.stream, offset, whence) == 0) ? ftello(out.stream) : -1;
    };
    io.read = [](void* data, sf_count_t bytes, void* user) -> sf_count_t {
        return static_cast<sf_count_t>(
            std::fread(data, 1, static_cast<std::size_t>(bytes), streamOf(user).stream));
    };
    io.write = [](const void* data, sf_count_t bytes, void* user) -> sf_count_t {
        WriteStream& out = streamOf(user);
        const std::size_t wrote = std::fwrite(data, 1, static_cast<std::size_t>(bytes), out.stream);
        noteFailure(out, wrote == static_cast<std::size_t>(bytes));
        return static_cast<sf_count_t>(wrote);
    };
    io.tell = [](void* user) -> sf_count_t {
        return ftello(streamOf(user).stream);
    };
    return io;
}

// The frames a finished file holds as libsndfile reads it back.
std::int64_t framesOnDisk(const std::string& path) {
    SF_INFO info{};
    SoundFile file(openSoundFile(path, SFM_READ, &info));
    return file ? info.frames : -1;
}

// An AIFF's rate is an 80-bit float, which libsndfile turns into a whole number without a
// word when it is 0, negative or not a number. False for such a rate.
bool aiffRateIsValid(const std::string& path) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    std::vector<char> head(1 << 16);
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    auto byte = [&](std::size_t at) {
        return static_cast<unsigned char>(head[at]);
    };
    for (std::size_t at = 12; at + 26 <= head.size();) {
        std::uint32_t size = 0;
        for (std::size_t i = 4; i < 8; ++i)
            size = size << 8 | byte(at + i);
        if (std::memcmp(head.data() + at, "COMM", 4) == 0) {
            const int exponent = (byte(at + 16) & 0x7F) << 8 | byte(at + 17);
            std::uint64_t mantissa = 0;
            for (std::size_t i = 18; i < 26; ++i)
                mantissa = mantissa << 8 | byte(at + i);
            const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
            return (byte(at + 16) & 0x80) == 0 && exponent != 0x7FFF && rate >= 1.0 &&
                   rate < 2147483648.0;
        }
        at += 8 + size + (size & 1);
    }
    return true;
}

std::string noValidRate(const std::string& path) {
    return "cannot read " + path +
           ": its header gives no valid sample rate (it must be a whole number of hertz from 1 to "
           "2147483647)";
}

} // namespace

void SoundFileCloser::operator()(sf_private_tag* file) const {
    sf_close(file);
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& name,
                                                       std::string& error) {
    // libsndfile reads "-" from standard input, but the length checks open a regular file again
    // by name: standard input that is one is opened by a name of its own, so that it is checked
    // as it is by name. A pipe is read once, and its end shows while reading, as for a named FIFO.
    const StandardInput input = name == "-" ? standardInput() : StandardInput{};
    const std::string path = input.openName.empty() ? name : input.openName;
    const std::string shown = name == "-" ? input.shownName : name;
    if (input.unchecked) {
        error = "cannot read " + shown +
                ": it is a file whose name the system does not give, so its length cannot be "
                "checked; name the file instead";
        return nullptr;
    }
    if (const std::string cut = cutBeforeOpening(path); !cut.empty()) {
        error = cut + "; nothing was rendered";
        return nullptr;
    }
    SF_INFO info{};
    SoundFile file(openSoundFile(path, SFM_READ, &info));
    if (!file) {
        // libsndfile's own words for a header whose rate is 0, negative, not a number or too
        // large name no field.
        const std::string reason = sf_strerror(nullptr);
        error = reason.find("SF_INFO struct incomplete") != std::string::npos
                    ? noValidRate(shown)
                    : "cannot read " + shown + ": " + reason;
        return nullptr;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && !aiffRateIsValid(path)) {
        error = noValidRate(shown);
        return nullptr;
    }
    if (info.channels != 1 && info.channels != 2) {
        error = shown + " has " + std::to_string(info.channels) +
                " channels; only mono and stereo files can be rendered";
        return nullptr;
    }
    if (info.samplerate <= 0) {
        error = shown + " has no valid sample rate";
        return nullptr;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    reader->path = shown;
    reader->rate = info.samplerate;
    reader->channelCount = info.channels;
    reader->lengthIsExact = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    reader->inFile = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;
    const AnnouncedLength header = announcedLength(path, file.get(), info);
    reader->announced = std::max(reader->inFile, header.frames);
    reader->cut = header.cut;
    reader->file = std::move(file);
    return reader;
}

std::size_t AudioFileReader::read(double* interleaved, std::size_t count) {
    const sf_count_t got = sf_readf_double(file.get(), interleaved, static_cast<sf_count_t>(count));
    const std::size_t frames = got > 0 ? static_cast<std::size_t>(got) : 0;
    position += static_cast<std::int64_t>(frames);
    if (frames < count)
        ended = true;
    return frames;
}

std::string AudioFileReader::shortfall() const {
    const std::string of = announced > 0 ? " of " + std::to_string(announced) : "";
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        return "cannot read " + path + " past frame " + std::to_string(position) + of + ": " +
               sf_strerror(file.get());
    }
    if (!cut.empty())
        return cut;
    if (ended && lengthIsExact && position < announced)
        return path + " ends after " + std::to_string(position) + of + " frames";
    return {};
}

std::unique_ptr<WavWriter> WavWriter::create(std::unique_ptr<PendingFile> target, double sampleRate,
                                             int channels, SampleFormat format,
                                             std::int64_t plannedFrames, std::string& error) {
    std::unique_ptr<WavWriter> writer(new WavWriter(std::move(target)));
    const std::string& path = writer->path();
    const int fd = dup(writer->pending->descriptor());
    writer->out.stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!writer->out.stream) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    // glibc ignores the size unless it is given the buffer.
    writer->streamBuffer.resize(kWriteBufferBytes);
    std::setvbuf(writer->out.stream, writer->streamBuffer.data(), _IOFBF,
                 writer->streamBuffer.size());
    // The data chunk's size is a 32-bit field; some room is left for a planned length that is
    // an estimate.
    constexpr std::int64_t kWavDataLimit = 0xFFFFFFFFll - (1 << 20);
    const std::int64_t plannedBytes = plannedFrames * channels * bytesPerSample(subtypeOf(format));
    const bool rf64 = plannedFrames <= 0 || plannedBytes > kWavDataLimit;
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = channels;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | subtypeOf(format);
    SF_VIRTUAL_IO io = bufferedFileIo();
    writer->file.reset(sf_open_virtual(&io, SFM_WRITE, &info, &writer->out));
    if (!writer->file) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (rf64)
        sf_command(writer->file.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Values beyond full scale are kept in float files and clipped in PCM ones.
    sf_command(writer->file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return writer;
}

WavWriter::~WavWriter() {
    file.reset();
    if (out.stream)
        std::fclose(out.stream);
}

bool WavWriter::write(const double* interleaved, std::size_t count) {
    if (!failed) {
        failed = sf_writef_double(file.get(), interleaved, static_cast<sf_count_t>(count)) !=
                 static_cast<sf_count_t>(count);
    }
    if (!failed)
        written += static_cast<std::int64_t>(count);
    return !failed;
}

std::string WavWriter::writeError() const {
    const std::string cause =
        out.error != 0 ? " (" + std::string(std::strerror(out.error)) + ")" : "";
    return "cannot write " + path() + ": the file could not be completed" + cause;
}

bool WavWriter::finish(std::string& error) {
    // Closing the sound file completes its header; every step of getting it to the disk is
    // checked, and then what is on the disk, before anything is renamed.
    const bool closed = sf_close(file.release()) == 0;
    const bool flushed = std::fflush(out.stream) == 0 && !std::ferror(out.stream);
    noteFailure(out, flushed);
    const bool streamClosed = noteFailure(out, std::fclose(out.stream) == 0);
    out.stream = nullptr;
    if (failed || out.error != 0 || !closed || !flushed || !streamClosed) {
        error = writeError();
        return false;
    }
    if (!pending->sync(error))
        return false;
    if (pending->isStaged()) {
        const std::int64_t onDisk = framesOnDisk(pending->writePath());
        if (onDisk != written) {
            error = "cannot write " + path() + ": the file could not be completed (" +
                    std::to_string(std::max<std::int64_t>(onDisk, 0)) + " of " +
                    std::to_string(written) + " frames reached the disk)";
            return false;
        }
    }
    return true;
}

bool WavWriter::commit(std::string& error) {
    return finish(error) && pending->commit(error);
}

bool readAudio(const std::string& path, Audio& audio, std::string& error) {
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path, error);
    if (!reader)
        return false;
    constexpr std::size_t kChunkFrames = 4096;
    const auto channels = static_cast<std::size_t>(reader->channels());
    audio.sampleRate = reader->sampleRate();
    audio.channels.assign(channels, {});
    std::vector<double> chunk(kChunkFrames * channels);
    while (const std::size_t got = reader->read(chunk.data(), kChunkFrames)) {
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < got; ++i)
                audio.channels[c].push_back(chunk[i * channels + c]);
        }
    }
    error = reader->shortfall();
    return error.empty();
}

bool writeWav(const std::string& path, const Audio& audio, SampleFormat format,
              std::string& error) {
    std::unique_ptr<PendingFile> target = PendingFile::create(path, error);
    if (!target)
        return false;
    const std::unique_ptr<WavWriter> writer = WavWriter::create(
        std::move(target), audio.sampleRate, static_cast<int>(audio.channels.size()), format,
        static_cast<std::int64_t>(audio.frames()), error);
    if (!writer)
        return false;
    PlanarSource source(audio.sampleRate, audio.channels);
    constexpr std::size_t kChunkFrames = 4096;
    std::vector<double> chunk(kChunkFrames * audio.channels.size());
    while (const std::size_t got = source.read(chunk.data(), kChunkFrames)) {
        if (!writer->write(chunk.data(), got))
            break;
    }
    return writer->commit(error);
}

} // namespace trv::render
