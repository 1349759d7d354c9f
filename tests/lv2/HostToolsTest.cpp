// The bundle in the LV2 tools Debian ships: lv2_validate accepts its Turtle, lv2info lists both
// plug-ins with their ports, and lv2apply renders through them the same bits as ztv_render
// through the VST3 bundle at 32 bits with the same settings, from the first sample. lv2apply
// runs one frame per block, ztv_render blocks of 512: the engine advances frame by frame.
#include "ParameterTable.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 36000;

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

// The command's standard output; `status` its exit status.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

std::string lv2Environment() {
    return "LV2_PATH=" + quote(std::string(ZTV_TEST_LV2_BUNDLE) + "/..") + " ";
}

// Interleaved float samples of a WAV file; empty when unreadable.
std::vector<float> readWav(const std::string& path, int& channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    channels = info.channels;
    return samples;
}

bool writeWav(const std::string& path, const std::vector<float>& interleaved, int channels) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Bursts over a tone, loud then quiet, deterministic.
std::vector<float> testSignal(int channels) {
    std::vector<float> s(static_cast<std::size_t>(kFrames) * channels);
    std::uint32_t noise = 99;
    for (int i = 0; i < kFrames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double burst =
            (i % 4800) < 600 ? static_cast<double>(noise >> 8) / 8388608.0 - 1.0 : 0.0;
        const double level = i < kFrames / 2 ? 0.8 : 0.02;
        for (int c = 0; c < channels; ++c)
            s[static_cast<std::size_t>(i) * channels + c] =
                static_cast<float>(level * (0.6 * std::sin(0.03 * i * (c + 1)) + 0.4 * burst));
    }
    return s;
}

std::string uriOf(int channels) {
    return channels == 2 ? "urn:zelvane-audio:torvex:stereo" : "urn:zelvane-audio:torvex:mono";
}

TEST(Lv2Tools, ValidateAcceptsTheTurtle) {
    int status = 0;
    const std::string out =
        run(std::string("lv2_validate ") + quote(ZTV_TEST_LV2_BUNDLE "/manifest.ttl") + " " +
                quote(ZTV_TEST_LV2_BUNDLE "/ZelTorVex.ttl"),
            status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Found 0 errors"), std::string::npos) << out;
}

TEST(Lv2Tools, InfoListsBothPluginsWithTheirPorts) {
    int status = 0;
    const std::string list = run(lv2Environment() + "lv2ls", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list, "urn:zelvane-audio:torvex:mono\nurn:zelvane-audio:torvex:stereo\n");
    for (int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        const std::string info = run(lv2Environment() + "lv2info " + uriOf(channels), status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Author:            ZELVANE AUDIO"), std::string::npos) << info;
        std::vector<std::string> symbols;
        for (std::size_t at = info.find("Symbol:"); at != std::string::npos;
             at = info.find("Symbol:", at + 1)) {
            const std::size_t start = info.find_first_not_of(' ', at + 7);
            symbols.push_back(info.substr(start, info.find('\n', start) - start));
        }
        std::vector<std::string> expected = {
            "enabled",           "gain", "body",       "slay",       "lofi",
            "module_on",         "mix",  "input_gain", "meter_mode", "meter",
            "meter_reading_mode"};
        if (channels == 2)
            expected.insert(expected.end(), {"in_left", "in_right", "out_left", "out_right"});
        else
            expected.insert(expected.end(), {"in", "out"});
        EXPECT_EQ(symbols, expected);
        EXPECT_NE(info.find("Designation: http://lv2plug.in/ns/lv2core#enabled"),
                  std::string::npos);
        EXPECT_NE(info.find("2 = \"Out\""), std::string::npos);
    }
}

struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lv2; // port symbol, value
    std::vector<std::string> vst3;                        // ztv_render --set arguments
};

// lv2apply at a row of settings, ztv_render with the same settings; the outputs' samples.
void renderBoth(int channels, const Row& row, std::vector<float>& viaLv2,
                std::vector<float>& viaVst3) {
    const std::string dir = ::testing::TempDir();
    const std::string input = dir + "lv2_in" + std::to_string(channels) + ".wav";
    ASSERT_TRUE(writeWav(input, testSignal(channels), channels));
    const std::string lv2Out = dir + "lv2_out.wav", vst3Out = dir + "vst3_out.wav";
    std::remove(lv2Out.c_str());
    std::remove(vst3Out.c_str());

    std::string apply = lv2Environment() + "lv2apply -i " + quote(input) + " -o " + quote(lv2Out);
    for (const auto& [symbol, value] : row.lv2)
        apply += " -c " + symbol + " " + value;
    int status = 0;
    std::string out = run(apply + " " + uriOf(channels), status);
    ASSERT_EQ(status, 0) << out;

    std::string render = std::string("ASAN_OPTIONS=detect_leaks=0 ") + quote(ZTV_RENDER_TOOL) +
                         " --bundle " + quote(ZTV_TEST_VST3_BUNDLE) + " --precision 32 -o " +
                         quote(vst3Out);
    for (const std::string& set : row.vst3)
        render += " --set " + quote(set);
    out = run(render + " " + quote(input), status);
    ASSERT_EQ(status, 0) << out;

    int lv2Channels = 0, vst3Channels = 0;
    viaLv2 = readWav(lv2Out, lv2Channels);
    viaVst3 = readWav(vst3Out, vst3Channels);
    EXPECT_EQ(lv2Channels, channels);
    EXPECT_EQ(vst3Channels, channels);
    ASSERT_EQ(viaLv2.size(), static_cast<std::size_t>(kFrames) * channels);
}

TEST(Lv2Tools, ApplyRendersTheBitsOfTheVst3PluginAtTheSameSettings) {
    const std::vector<Row> rows = {
        {"defaults", {}, {}},
        {"gain", {{"gain", "12"}}, {"Gain=12"}},
        {"body and slay", {{"body", "-5"}, {"slay", "50"}}, {"Body=-5", "Slay=50"}},
        {"lo-fi", {{"lofi", "1"}}, {"LoFi=on"}},
        {"module off", {{"module_on", "0"}}, {"Module On=off"}},
        {"mix and input", {{"mix", "75"}, {"input_gain", "-6"}}, {"Mix=75", "Input Gain=-6"}},
        {"meter in", {{"meter_mode", "0"}}, {"Meter Mode=0"}},
        {"bypass", {{"enabled", "0"}}, {"Bypass=1"}},
        {"all at once",
         {{"gain", "33.5"},
          {"body", "-10"},
          {"slay", "0"},
          {"lofi", "1"},
          {"mix", "40"},
          {"input_gain", "6"},
          {"meter_mode", "2"}},
         {"Gain=33.5", "Body=-10", "Slay=0%", "LoFi=on", "Mix=40", "Input Gain=6", "Meter Mode=1"}},
    };
    for (int channels : {2, 1}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.name << ", " << channels << " channels");
            std::vector<float> viaLv2, viaVst3;
            ASSERT_NO_FATAL_FAILURE(renderBoth(channels, row, viaLv2, viaVst3));
            ASSERT_EQ(viaLv2.size(), viaVst3.size());
            std::size_t first = 0;
            while (first < viaLv2.size() &&
                   std::memcmp(&viaLv2[first], &viaVst3[first], sizeof(float)) == 0)
                ++first;
            EXPECT_EQ(first, viaLv2.size())
                << "first difference at frame " << first / channels << ": " << viaLv2[first]
                << " against " << viaVst3[first];
        }
    }
}

} // namespace
