// An input cut short is never rendered, in whatever format libsndfile writes, as long as the
// format's header announces its length; a header without a valid sample rate is named as such.
#include "RenderToolFixture.h"

#include <sndfile.h>

#include <cstring>

namespace trv::render {
namespace {

using namespace trv::render::test;

// Each run that must be refused starts with this text in the output. It is no WAV data, so a
// render that replaced, truncated or partly wrote the file shows up in a plain comparison of
// contents.
constexpr const char* kPrevious = "previous result";

// `frames` of the test signal in the given libsndfile format; false when it cannot be written.
bool writeSoundFile(const fs::path& path, int format, int channels, int rate, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    Audio audio;
    // Samples are built frame by frame, all channels of one frame side by side, as
    // sf_writef_double takes them. Channel c runs at c + 1 times the base frequency, so the
    // channels differ, and the peak stays within 0.51, so integer formats do not clip.
    audio.channels.assign(static_cast<std::size_t>(channels), std::vector<double>(frames));
    std::vector<double> interleaved;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            interleaved.push_back(0.5 * std::sin(0.01 * i * (c + 1)) + 0.01 * std::sin(1.7 * i));
    }
    // The count is in frames, not samples: 20000 stereo frames take 40000 doubles from the vector
    // and must return 20000.
    const bool wrote = sf_writef_double(file, interleaved.data(), frames) == frames;
    // The close stands first so that it also runs after a short write. It completes the file, so
    // its result counts as much as that of the write.
    return sf_close(file) == 0 && wrote;
}

// Offset of the first match in the raw bytes, without walking the chunks. Callers add a fixed
// distance to it, so the tag has to be present.
std::size_t findTag(const std::string& bytes, const char* tag) {
    return bytes.find(tag, 0, std::strlen(tag));
}

// Adds in place, modulo 2^32, to a number stored with its highest byte first. Adding 10000 to 00
// 00 4E 20 (20000) leaves 00 00 75 30 (30000). The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended into the higher bits.
void addToBigEndian32(std::string& bytes, std::size_t at, std::uint32_t add) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    value += add;
    for (int i = 3; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

// The same with the lowest byte first: reading starts at the last byte, writing at the first. The
// wrap modulo 2^32 matters to wavRate, which lowers a rate by adding a difference below zero.
void addToLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t add) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    value += add;
    for (int i = 0; i < 4; ++i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

// A refusal of a cut input: one line that says the file is cut or unreadable, nothing replaced.
void expectRefusedAsCut(const RunResult& run) {
    expectOneLineError(run, "ztv_render: ");
    // Any of three wordings will do, since where a cut is noticed depends on the format. Whether
    // the output survived is left to the caller, as only the run's result is known here.
    const bool said = run.output.find("cut short") != std::string::npos ||
                      run.output.find("cannot read") != std::string::npos ||
                      run.output.find("ends after") != std::string::npos;
    EXPECT_TRUE(said) << run.output;
}

// Every format libsndfile writes, cut to 60 % (an Ogg stream also to 30 and 90 %). Formats whose
// header announces a length are refused; the few whose header holds none (the file's size is
// their length) render what there is, which is all the tool can know.
TEST_F(RenderTool, CutInputsAreRefusedInEveryFormatThatAnnouncesItsLength) {
    // The name serves as trace label and as file extension. Channels and rate must be ones
    // libsndfile accepts for the format, hence the mono rows and the 8000 Hz one; otherwise
    // writeSoundFile returns false and the test stops there. announcesLength selects which of the
    // two outcomes is expected of a cut file.
    const struct {
        const char* name;
        int format;
        int channels;
        int rate;
        bool announcesLength;
    } formats[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, true},
        {"wav-float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, true},
        {"wav-ima", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000, true},
        {"wav-ms", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 48000, true},
        {"wav-gsm", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 48000, true},
        {"wav-ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 48000, true},
        {"wavex", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000, true},
        {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 48000, true},
        {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000, true},
        {"w64-ima", SF_FORMAT_W64 | SF_FORMAT_IMA_ADPCM, 2, 48000, true},
        {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, true},
        {"aifc-float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 48000, true},
        {"aifc-ima", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 2, 48000, true},
        {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 48000, true},
        {"au-g721", SF_FORMAT_AU | SF_FORMAT_G721_32, 1, 48000, true},
        {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, true},
        {"caf-alac", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 48000, true},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, true},
        {"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, true},
        {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, true},
        {"mat4", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16, 2, 48000, true},
        {"svx", SF_FORMAT_SVX | SF_FORMAT_PCM_16, 1, 48000, true},
        {"voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 2, 48000, true},
        {"wve", SF_FORMAT_WVE | SF_FORMAT_ALAW, 1, 8000, true},
        {"avr", SF_FORMAT_AVR | SF_FORMAT_PCM_16, 2, 48000, true},
        {"mpc2k", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, 2, 48000, true},
        {"nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, 2, 48000, true},
        {"ircam", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16, 2, 48000, false},
        {"paf", SF_FORMAT_PAF | SF_FORMAT_PCM_16, 2, 48000, false},
        {"pvf", SF_FORMAT_PVF | SF_FORMAT_PCM_16, 1, 48000, false},
        {"mat5", SF_FORMAT_MAT5 | SF_FORMAT_PCM_16, 2, 48000, false},
        {"xi", SF_FORMAT_XI | SF_FORMAT_DPCM_16, 1, 48000, false},
    };
    const fs::path output = dir / "existing.wav";
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const fs::path whole = dir / (std::string("whole.") + f.name);
        ASSERT_TRUE(writeSoundFile(whole, f.format, f.channels, f.rate, 20000));
        // The uncut file must render first. Without that, a format the tool cannot read at all
        // would pass as a correctly refused cut.
        const RunResult wholeRun = runTool(quoted(whole) + " -o " + quoted(output));
        ASSERT_EQ(wholeRun.exitCode, 0) << wholeRun.output;
        EXPECT_EQ(read(output).channels.size(), static_cast<std::size_t>(f.channels));

        const std::string bytes = contentOf(whole);
        // The mask drops the encoding bits, so Vorbis and Opus both count as Ogg.
        const bool ogg = (f.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
        for (const int percent : ogg ? std::vector<int>{30, 60, 90} : std::vector<int>{60}) {
            SCOPED_TRACE(std::to_string(percent) + " %");
            const fs::path cut = dir / (std::string("cut.") + f.name);
            // Multiplying before dividing keeps the percentage in whole numbers, rounded down:
            // 80044 bytes at 60 % leave 48026. The cut may fall inside a frame or a block.
            writeFile(cut, bytes.substr(0, bytes.size() * percent / 100));
            // Put back before each run, because the render of the whole file, and of a cut one
            // without a length, replaces it.
            writeFile(output, kPrevious);
            const RunResult run = runTool(quoted(cut) + " -o " + quoted(output));
            if (f.announcesLength) {
                expectRefusedAsCut(run);
                // Compared inside EXPECT_TRUE, so that a failure prints the short message and not
                // the bytes of an audio file.
                EXPECT_TRUE(contentOf(output) == kPrevious) << "the output was replaced";
            } else {
                ASSERT_EQ(run.exitCode, 0) << run.output;
                // The expected length comes from reading the cut file itself: all that is still
                // readable has to be rendered.
                EXPECT_EQ(read(output).frames(), read(cut).frames());
            }
            fs::remove(cut);
        }
        fs::remove(whole);
    }
}

// Headers that announce more than the file holds, though its size looks whole, and headers whose
// sample rate is no rate.
TEST_F(RenderTool, HeadersThatAnnounceTooMuchOrNoRateAreRefused) {
    // The two files for the length cases hold 20000 frames, a number the AIFF message repeats. The
    // files for the rate cases can be short, as only their headers matter.
    ASSERT_TRUE(
        writeSoundFile(dir / "ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 48000, 20000));
    ASSERT_TRUE(
        writeSoundFile(dir / "pcm.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 48000, 20000));
    ASSERT_TRUE(writeSoundFile(dir / "pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 2000));
    ASSERT_TRUE(writeSoundFile(dir / "pcm.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 2, 48000, 2000));
    const std::string ima = contentOf(dir / "ima.wav");
    const std::string aiff = contentOf(dir / "pcm.aiff");
    const std::string wav = contentOf(dir / "pcm.wav");
    const std::string caf = contentOf(dir / "pcm.caf");

    // Takes the bytes by value, so every case starts from the unedited file and carries just its
    // own change.
    auto edited = [](std::string bytes, auto edit) {
        edit(bytes);
        return bytes;
    };
    auto wavRate = [&](std::uint32_t rate) {
        return edited(wav, [&](std::string& b) {
            // The rate follows the tag (4 bytes), the chunk size (4), the format code (2) and the
            // channel count (2), which makes 12.
            const std::size_t at = findTag(b, "fmt ") + 12;
            // Turns the stored 48000 into `rate` by unsigned wrap-around: for 0 the difference is
            // 4294919296, and adding 48000 to it gives 0 again.
            addToLittleEndian32(b, at, rate - 48000u);
        });
    };
    // An AIFF rate is an 80-bit float: exponent and sign, then the mantissa.
    auto aiffRate = [&](const char(&tenBytes)[11]) {
        // Tag, size, channel count, frame count and sample size take 4 + 4 + 2 + 4 + 2 = 16 bytes
        // before the rate. The explicit length of 10 is needed because the literals contain zero
        // bytes, at which a C string would end; the file keeps its size.
        return edited(
            aiff, [&](std::string& b) { b.replace(findTag(b, "COMM") + 16, 10, tenBytes, 10); });
    };
    auto cafRate = [&](double rate) {
        return edited(caf, [&](std::string& b) {
            std::uint64_t bits = 0;
            // A CAF rate is a 64-bit float with the highest byte first. Shifting the copied bits
            // writes that order on any host. The rate sits behind the tag (4 bytes) and a chunk
            // size of 8, hence 12.
            std::memcpy(&bits, &rate, 8);
            for (int i = 0; i < 8; ++i)
                b[findTag(b, "desc") + 12 + i] = static_cast<char>(bits >> (56 - 8 * i) & 0xFF);
        });
    };
    // The length edits hit the size after the "data" tag and the frame count at COMM + 10, where
    // 20000 + 10000 gives the 30000 in the message. The rate 0x80000000 is one more than a signed
    // 32-bit integer holds. The negative AIFF rate has the sign bit set, exponent 0x400E - 0x3FFF
    // = 15 and mantissa 0xBB80, which is -48000; the NaN has all exponent bits set and a nonzero
    // fraction.
    const struct {
        const char* name;
        const char* file;
        std::string content;
        const char* message;
    } cases[] = {
        {"IMA ADPCM WAV whose data chunk is larger than the file", "big-data.wav",
         edited(ima, [](std::string& b) { addToLittleEndian32(b, findTag(b, "data") + 4, 8192); }),
         "cut short"},
        {"AIFF whose COMM chunk announces 10000 frames more", "comm.aiff",
         edited(aiff, [](std::string& b) { addToBigEndian32(b, findTag(b, "COMM") + 10, 10000); }),
         "announces 30000 frames, the file holds 20000"},
        {"WAV at 0 Hz", "zero.wav", wavRate(0), "no valid sample rate"},
        {"WAV above 2^31 Hz", "huge.wav", wavRate(0x80000000u), "no valid sample rate"},
        {"AIFF at 0 Hz", "zero.aiff", aiffRate("\0\0\0\0\0\0\0\0\0\0"), "no valid sample rate"},
        {"AIFF at NaN Hz", "nan.aiff", aiffRate("\x7F\xFF\xC0\0\0\0\0\0\0\0"),
         "no valid sample rate"},
        {"AIFF at a negative rate", "negative.aiff", aiffRate("\xC0\x0E\xBB\x80\0\0\0\0\0\0"),
         "no valid sample rate"},
        {"CAF at a negative rate", "negative.caf", cafRate(-48000.0), "no valid sample rate"},
        {"CAF at NaN Hz", "nan.caf", cafRate(std::nan("")), "no valid sample rate"},
        {"CAF at 0 Hz", "zero.caf", cafRate(0.0), "no valid sample rate"},
    };
    const fs::path output = dir / "existing.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / c.file, c.content);
        writeFile(output, kPrevious);
        expectOneLineError(runTool(quoted(dir / c.file) + " -o " + quoted(output)), c.message);
        EXPECT_TRUE(contentOf(output) == kPrevious) << "the output was replaced";
    }
}

} // namespace
} // namespace trv::render
