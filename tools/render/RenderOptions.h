#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trv::render {

enum class SampleFormat { float32, pcm16, pcm24, float64 };

// A parameter assignment from the command line: a parameter ID or title and its value, either a
// plain number from 0 to 1 (normalized) or any other text, which the effect itself reads.
struct ParameterSetting {
    std::string name;
    std::string text;
    std::optional<double> normalized; // set when `text` is a plain number from 0 to 1
};

struct RenderOptions {
    std::string bundle; // the VST3 bundle to load
    std::string input;  // empty: render the built-in demo
    std::string output; // processed file; empty: <outDir>/<name>-processed.wav
    std::string outDir = "out";
    int blockSize = 512;
    int precision = 64; // 32 or 64 bit processing
    SampleFormat format = SampleFormat::float32;
    std::vector<ParameterSetting> settings;
    std::string stateIn;      // state restored before rendering; empty: none
    std::string stateOut;     // state saved after rendering; empty: none
    std::string presetInfo;   // preset file to describe instead of rendering; empty: none
    std::string editorPng;    // picture of the effect's editor after the render; empty: none
    double editorScale = 1.0; // the editor's content scale for that picture, 0.5 to 4
    bool listParameters = false;
    bool help = false;
};

// Parses the command line (without the program name). False with a one-line `error` for unknown
// options, missing or malformed values, or values out of range.
bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

std::string renderUsage(const std::string& program);

} // namespace trv::render
