#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace trv::render {

namespace {

bool parseInteger(const std::string& text, long minimum, long maximum, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

bool parseSetting(const std::string& text, ParameterSetting& setting, std::string& error) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "--set expects NAME=VALUE, got \"" + text + "\"";
        return false;
    }
    setting.name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    char* end = nullptr;
    errno = 0;
    setting.value = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(setting.value)) {
        error = "--set " + setting.name + ": \"" + value + "\" is not a number";
        return false;
    }
    if (setting.value < 0.0 || setting.value > 1.0) {
        error = "--set " + setting.name + ": " + value + " is outside the normalized range 0..1";
        return false;
    }
    return true;
}

} // namespace

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--list-parameters") {
            options.listParameters = true;
        } else if (arg == "--bundle") {
            if (!value(options.bundle))
                return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(options.output))
                return false;
        } else if (arg == "--out-dir") {
            if (!value(options.outDir))
                return false;
        } else if (arg == "--block") {
            long block = 0;
            if (!value(text))
                return false;
            if (!parseInteger(text, 1, 1 << 20, block)) {
                error = "--block expects a whole number from 1 to 1048576, got \"" + text + "\"";
                return false;
            }
            options.blockSize = static_cast<int>(block);
        } else if (arg == "--precision") {
            if (!value(text))
                return false;
            if (text != "32" && text != "64") {
                error = "--precision expects 32 or 64, got \"" + text + "\"";
                return false;
            }
            options.precision = text == "32" ? 32 : 64;
        } else if (arg == "--format") {
            if (!value(text))
                return false;
            if (text == "float")
                options.format = SampleFormat::float32;
            else if (text == "double")
                options.format = SampleFormat::float64;
            else if (text == "pcm16")
                options.format = SampleFormat::pcm16;
            else if (text == "pcm24")
                options.format = SampleFormat::pcm24;
            else {
                error = "--format expects float, double, pcm16 or pcm24, got \"" + text + "\"";
                return false;
            }
        } else if (arg == "--set") {
            ParameterSetting setting;
            if (!value(text) || !parseSetting(text, setting, error))
                return false;
            options.settings.push_back(setting);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            error = "unknown option " + arg;
            return false;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "more than one input file given (" + options.input + ", " + arg + ")";
            return false;
        }
    }
    return true;
}

std::string renderUsage(const std::string& program) {
    return "usage: " + program +
           " [options] [input]\n"
           "Renders audio offline through a VST3 effect. Without an input file it renders a\n"
           "built-in demo and writes both the dry and the processed signal.\n"
           "  --bundle PATH        VST3 bundle to load (default: the one built with this tool)\n"
           "  -o, --output FILE    processed output (default: OUTDIR/<name>-processed.wav)\n"
           "  --out-dir DIR        folder for default outputs (default: out)\n"
           "  --block N            block size in frames (default: 512)\n"
           "  --precision 32|64    processing sample size in bits (default: 64)\n"
           "  --format F           output samples: float (default), double, pcm16, pcm24\n"
           "  --set NAME=VALUE     parameter by ID or title, normalized 0..1 (repeatable)\n"
           "  --list-parameters    print the effect's parameters and exit\n"
           "  -h, --help           this text\n";
}

} // namespace trv::render
