// The render tool streams: files of any length go through in blocks, and a render that cannot
// finish (a truncated input, a signal) leaves no half-written output behind.
#include "ReferenceProcessor.h"
#include "RenderToolFixture.h"

#include <sndfile.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>

namespace trv::render {
namespace {

using namespace trv::render::test;
using namespace std::chrono_literals;

constexpr const char* kPrevious = "previous result";

// Waits up to ten seconds for `ready`.
template <typename Condition> bool waitFor(Condition ready) {
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
        if (ready())
            return true;
    }
    return ready();
}

// Feeds `content` (less than a pipe holds, so that writing never waits for the reader) into the
// FIFO at `path` once the tool opens it. Kept open, its end makes the tool wait for more.
class FifoFeeder {
public:
    FifoFeeder(const fs::path& path, std::string content, bool keepOpen) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        feeder = std::thread([this, path, keepOpen, content = std::move(content)] {
            // Without a reader the open fails with ENXIO; never blocks, so a tool that never
            // opens the FIFO cannot hang the test.
            waitFor([&] { return (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
            if (fd < 0)
                return;
            fcntl(fd, F_SETFL, 0);
            for (std::size_t at = 0; at < content.size();) {
                const ssize_t wrote = write(fd, content.data() + at, content.size() - at);
                if (wrote <= 0)
                    break;
                at += static_cast<std::size_t>(wrote);
            }
            if (!keepOpen) {
                ::close(fd);
                fd = -1;
            }
        });
    }
    ~FifoFeeder() { close(); }
    void close() {
        if (feeder.joinable())
            feeder.join();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    std::thread feeder;
    int fd = -1;
};

// Streamed in blocks, the output is the whole input through a bare processor, sample for sample,
// for any block size and wherever the file ends: inside a block, on a block boundary, across the
// tool's read chunks of 65536 frames (in whole blocks, so 65500 for blocks of 500), and for an
// empty file.
TEST_F(RenderTool, StreamedOutputIsTheWholeFileThroughTheProcessor) {
    const struct {
        int channels;
        int frames;
        int block;
        int precision;
    } cases[] = {
        {2, 70001, 512, 64}, {2, 70001, 500, 64},   {1, 70001, 1, 64},        {2, 3000, 4096, 64},
        {2, 3000, 1000, 64}, {2, 65536, 65536, 64}, {2, 131073, 1 << 20, 64}, {1, 0, 64, 64},
        {2, 70001, 333, 32}, {1, 3001, 7, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) +
                     " frames, blocks of " + std::to_string(c.block) + ", " +
                     std::to_string(c.precision) + "-bit");
        const fs::path input = writeInput("in.wav", c.channels, c.frames);
        const RunResult run = runTool(
            quoted(input) + " --format double --block " + std::to_string(c.block) +
            " --precision " + std::to_string(c.precision) + " -o " + quoted(dir / "out.wav"));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Audio in = read(input);
        const Audio out = read(dir / "out.wav");
        ASSERT_EQ(out.channels.size(), static_cast<std::size_t>(c.channels));
        trv::Processor reference = trv::vst3::test::referenceProcessor(44100.0);
        if (c.precision == 64) {
            EXPECT_EQ(out.channels, trv::vst3::test::processReference(reference, in.channels));
            continue;
        }
        trv::vst3::test::Planar<float> in32;
        for (const auto& channel : in.channels)
            in32.emplace_back(channel.begin(), channel.end());
        const auto expected = trv::vst3::test::processReference(reference, in32);
        for (int ch = 0; ch < c.channels; ++ch) {
            EXPECT_EQ(std::vector<float>(out.channels[ch].begin(), out.channels[ch].end()),
                      expected[ch]);
        }
    }
}

// "-" reads standard input, a regular file or a pipe, into the same audio as the file by name.
TEST_F(RenderTool, StandardInputRendersAsTheFileByName) {
    const fs::path input = writeInput("in.wav", 2, 3000);
    ASSERT_EQ(runTool(quoted(input) + " -o " + quoted(dir / "named.wav")).exitCode, 0);
    const Audio named = read(dir / "named.wav");
    for (const bool throughFifo : {false, true}) {
        SCOPED_TRACE(throughFifo ? "a pipe" : "a regular file");
        const fs::path source = throughFifo ? dir / "fifo" : input;
        std::unique_ptr<FifoFeeder> feeder;
        if (throughFifo)
            feeder = std::make_unique<FifoFeeder>(source, contentOf(input), false);
        const fs::path output = dir / "stdin.wav";
        const RunResult run = runTool("- -o " + quoted(output) + " < " + quoted(source));
        feeder.reset();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(read(output).channels, named.channels);
    }
}

// A cut-off input fails the render with a line that says how much was read and whether it was
// rendered. The output is replaced only by a complete render, so an existing one stays as it was.
TEST_F(RenderTool, ATruncatedInputIsReportedAndReplacesNothing) {
    const fs::path whole = writeInput("whole.wav", 2, 3000);
    const std::string wav = contentOf(whole);
    const std::size_t wavHeader = wav.size() - 3000 * 16;
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open((dir / "whole.flac").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        const Audio signal = testSignal(2, 30000);
        std::vector<double> interleaved;
        for (int i = 0; i < 30000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                interleaved.push_back(signal.channels[ch][i] + 0.001 * std::sin(i * 0.37));
        sf_writef_double(file, interleaved.data(), 30000);
        sf_close(file);
    }
    const std::string flac = contentOf(dir / "whole.flac");

    const struct {
        const char* name;
        const char* file;
        std::string content;
        bool throughFifo;
        bool onStandardInput; // "-" with the file or FIFO redirected to it
        std::vector<std::string> message;
    } cases[] = {
        {"WAV cut inside a frame",
         "cut.wav",
         wav.substr(0, wavHeader + 1000 * 16 + 5),
         false,
         false,
         {"cut.wav is cut short: its header announces 3000 frames, the file holds 1000",
          "nothing was rendered"}},
        {"WAV cut inside a frame, on standard input",
         "cut.wav",
         wav.substr(0, wavHeader + 1000 * 16 + 5),
         false,
         true,
         {"/dev/stdin is cut short: its header announces 3000 frames, the file holds 1000",
          "nothing was rendered"}},
        {"WAV cut after its header",
         "empty.wav",
         wav.substr(0, wavHeader),
         false,
         false,
         {"announces 3000 frames, the file holds 0", "nothing was rendered"}},
        {"WAV read from a pipe that ends early",
         "pipe.wav",
         wav.substr(0, wavHeader + 1000 * 16),
         true,
         false,
         {"pipe.wav ends after 1000 of 3000 frames",
          "the readable part was rendered but not saved"}},
        {"WAV from a pipe that ends early, on standard input",
         "pipe.wav",
         wav.substr(0, wavHeader + 1000 * 16),
         true,
         true,
         {"/dev/stdin ends after 1000 of 3000 frames",
          "the readable part was rendered but not saved"}},
        {"FLAC cut in its sample data",
         "cut.flac",
         flac.substr(0, flac.size() / 2),
         false,
         false,
         {"cannot read", "cut.flac past frame", "of 30000",
          "the readable part was rendered but not saved"}},
        {"FLAC cut in its sample data, on standard input",
         "cut.flac",
         flac.substr(0, flac.size() / 2),
         false,
         true,
         {"cannot read /dev/stdin past frame", "of 30000",
          "the readable part was rendered but not saved"}},
    };
    const fs::path output = dir / "existing.wav";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(output, kPrevious);
        const fs::path input = dir / c.file;
        std::unique_ptr<FifoFeeder> feeder;
        if (c.throughFifo)
            feeder = std::make_unique<FifoFeeder>(input, c.content, false);
        else
            writeFile(input, c.content);
        const std::string source = c.onStandardInput ? "- < " + quoted(input) : quoted(input);
        const RunResult run = runTool(source + " -o " + quoted(output));
        feeder.reset();
        for (const std::string& part : c.message)
            expectOneLineError(run, part);
        EXPECT_EQ(contentOf(output), kPrevious);
        fs::remove(input);
        EXPECT_EQ(strayFiles({"whole.wav", "whole.flac", "existing.wav"}),
                  std::vector<std::string>{});
    }
}

// SIGINT or SIGTERM part way through: the process dies of the signal, the output's name holds
// what it held before (or nothing), and the temporary file is gone. The input is a FIFO that
// delivers a header and a few frames and then waits, so the tool is caught mid-render every time.
TEST_F(RenderTool, ARenderStoppedBySignalLeavesNoHalfWrittenOutput) {
    const std::string wav = contentOf(writeInput("source.wav", 2, 3000));
    const std::string start = wav.substr(0, wav.size() - 2000 * 16);
    const struct {
        int signal;
        bool existing;
    } cases[] = {{SIGINT, true}, {SIGTERM, true}, {SIGINT, false}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.existing ? ", over a file" : ""));
        const fs::path input = dir / "in.wav";
        const fs::path output = dir / "out.wav";
        const fs::path log = dir / "log.txt";
        if (c.existing)
            writeFile(output, kPrevious);
        FifoFeeder feeder(input, start, true);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> args = {ZTV_RENDER_TOOL, input.string(), "-o", output.string()};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, ZTV_RENDER_TOOL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // The first and only output's hidden temporary name.
        const fs::path temporary = dir / (".ztv_render-" + std::to_string(pid) + "-0");
        EXPECT_TRUE(waitFor([&] { return fs::exists(temporary); }));
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        feeder.close();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_NE(contentOf(log).find("ztv_render: stopped; unfinished output files were removed"),
                  std::string::npos)
            << contentOf(log);
        EXPECT_FALSE(fs::exists(temporary));
        if (c.existing)
            EXPECT_EQ(contentOf(output), kPrevious);
        else
            EXPECT_FALSE(fs::exists(output));
        fs::remove(input);
        fs::remove(output);
        fs::remove(log);
        EXPECT_EQ(strayFiles({"source.wav"}), std::vector<std::string>{});
    }
}

} // namespace
} // namespace trv::render
