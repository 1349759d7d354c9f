#pragma once

// The render tool as a user runs it: a separate process, files in and out, one-line errors.
#include "AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace trv::render::test {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode;
    std::string output; // stdout and stderr together
};

inline RunResult runTool(const std::string& arguments) {
    const std::string command = std::string("'") + ZTV_RENDER_TOOL + "' " + arguments + " 2>&1";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// How a run is confined: files it may write up to a size (writes past it fail with EFBIG, as on
// a full disk: SIGXFSZ is ignored), and for root, running as nobody so that permissions hold.
struct Confinement {
    long long fileSizeLimit = -1; // bytes; -1: none
    bool asNobody = false;
};

inline RunResult runConfined(const std::vector<std::string>& arguments, const Confinement& limits) {
    RunResult result{-1, {}};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    std::vector<std::string> args = {ZTV_RENDER_TOOL};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        if (limits.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit),
                               static_cast<rlim_t>(limits.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A failure as the tool reports it: exit status 1 and one line, starting with its name, that says
// `message`.
inline void expectOneLineError(const RunResult& run, const std::string& message) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind("ztv_render: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
}

inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

inline std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

// Each test works in a folder of its own.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ztv-render-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The material of the test files: a tone switched on and off every 300 frames.
    static Audio testSignal(int channels, int frames, double sampleRate = 44100.0) {
        Audio audio;
        audio.sampleRate = sampleRate;
        audio.channels.assign(channels, std::vector<double>(frames));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.channels[c][i] = 0.7 * std::sin(0.03 * i * (c + 1)) * ((i / 300) % 2);
        return audio;
    }

    // A short test file with the given channel count.
    fs::path writeInput(const std::string& name, int channels, int frames = 3000) {
        std::string error;
        EXPECT_TRUE(writeWav((dir / name).string(), testSignal(channels, frames),
                             SampleFormat::float64, error))
            << error;
        return dir / name;
    }

    static Audio read(const fs::path& path) {
        Audio audio;
        std::string error;
        EXPECT_TRUE(readAudio(path.string(), audio, error)) << error;
        return audio;
    }

    // Files in the folder other than those named.
    std::vector<std::string> strayFiles(std::initializer_list<std::string> expected) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                stray.push_back(name);
        }
        return stray;
    }

    fs::path dir;
};

} // namespace trv::render::test
