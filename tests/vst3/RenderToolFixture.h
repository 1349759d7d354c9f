#pragma once

// The render tool as a user runs it: a separate process, files in and out, one-line errors.
#include "AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
