/*
 * Walks the command line once from left to right and fills a RenderOptions, stopping at the first
 * problem with a one-line error. Options that take a value fetch the next argument through one
 * shared lambda; numbers are then checked as whole texts, and each NAME=VALUE is split and sorted
 * into a normalized number or text for the effect to read. The one rule that spans several options
 * is tested after the loop, so their order on the line does not matter. No file is opened and no
 * effect is loaded here: paths and parameter names are stored as given.
 */
#include "RenderOptions.h"

#include "DecimalNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace trv::render {

namespace {

// Succeeds when strtol consumes the whole text and the result lies between minimum and maximum,
// both included. `value` is written before the checks, so after a failure it may hold a partial
// result: "12x" leaves 12 and returns false. Callers must use it only on success.
bool parseInteger(const std::string& text, long minimum, long maximum, long& value) {
    // strtol on an empty text stops at the terminator with 0, which the end check below would take
    // for a complete number.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an error left by
    // an earlier call would make a good number fail.
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

// Digits with an optional sign, point and exponent, nothing else: "0.5", "-5", ".5", "1e-3".
bool isPlainNumber(const std::string& text) {
    // The prefix must cover the whole text. strtod alone is too generous for this test, since it
    // also takes "inf", "nan", hexadecimal forms and leading spaces.
    return !text.empty() && decimalPrefix(text) == text.size();
}

// Splits at the first equals sign, so "A=b=c" gives the name A and the text "b=c". The name is not
// looked up here. On failure `setting` may be partly filled, and the caller drops it.
bool parseSetting(const std::string& text, ParameterSetting& setting, std::string& error) {
    const auto equals = text.find('=');
    // Refuses a text without an equals sign, one without a name ("=0.5") and one without a value
    // ("Mix=").
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        error = "--set expects NAME=VALUE, got \"" + text + "\"";
        return false;
    }
    setting.name = text.substr(0, equals);
    setting.text = text.substr(equals + 1);
    setting.normalized.reset();
    // Whatever the effect would make of it, a number that overflows or names no value is refused.
    char* end = nullptr;
    // `end` tells a complete number from a text that merely starts with one: "27 dB" gives 27 with
    // `end` on the space, so the finite check below does not concern it.
    const double number = std::strtod(setting.text.c_str(), &end);
    // "1e999" overflows to infinity and "nan" parses in full, so both are refused here. A text
    // such as "on" leaves `end` at its first letter and passes on as text.
    if (*end == '\0' && !std::isfinite(number)) {
        error = "--set " + setting.name + ": \"" + setting.text + "\" is not a finite number";
        return false;
    }
    // The range test is not enough by itself: strtod gives 0 for "on" and 1 for "1%", both within
    // 0 to 1. The first condition keeps such values as text. "27" and "-5" are plain numbers but
    // out of range, so they stay text too.
    if (isPlainNumber(setting.text) && number >= 0.0 && number <= 1.0)
        setting.normalized = number;
    return true;
}

} // namespace

// Writes into `options` as it goes, so after a failure the options before the bad one are already
// stored. A repeated option overrides the earlier one, except that --set adds to a list and a
// second input file is an error. --help and --list-params just raise a flag; parsing goes on, and
// a later mistake still fails the call.
bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves the loop index past it, so that it is not
        // parsed again as an option or input. The value may start with a dash: "-o -x" names the
        // output "-x". `arg` stays bound to the option's own element, so the messages name the
        // option even after the index has moved.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            // An empty name would otherwise read as the option left out: --preset-info "" would
            // render the demo.
            if (out.empty()) {
                error = arg + " needs a value, got an empty one";
                return false;
            }
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--list-params" || arg == "--list-parameters") {
            options.listParameters = true;
        } else if (arg == "--state-in") {
            if (!value(options.stateIn))
                return false;
        } else if (arg == "--state-out") {
            if (!value(options.stateOut))
                return false;
        } else if (arg == "--preset-info") {
            if (!value(options.presetInfo))
                return false;
        } else if (arg == "--editor-png") {
            if (!value(options.editorPng))
                return false;
        } else if (arg == "--editor-scale") {
            if (!value(text))
                return false;
            char* end = nullptr;
            const double scale = std::strtod(text.c_str(), &end);
            // The range test is written as a negation because comparisons with NaN are false:
            // "nan" parses in full, but fails the inner test and is refused.
            if (text.empty() || *end != '\0' || !(scale >= 0.5 && scale <= 4.0)) {
                error = "--editor-scale expects a number from 0.5 to 4, got \"" + text + "\"";
                return false;
            }
            options.editorScale = scale;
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
            // The upper limit, 1 << 20, is 1048576, which fits an int, so the cast below loses
            // nothing. The lower limit of 1 keeps zero away from the renderer, which divides by
            // the block size.
            if (!parseInteger(text, 1, 1 << 20, block)) {
                error = "--block expects a whole number from 1 to 1048576, got \"" + text + "\"";
                return false;
            }
            options.blockSize = static_cast<int>(block);
        } else if (arg == "--precision") {
            if (!value(text))
                return false;
            // Compared as text, so other spellings of the same number, such as "064" or "32.0",
            // are refused.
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
            // A fresh setting for each --set, stored only once it has parsed. The list keeps the
            // command line's order, and a name given twice is stored twice.
            ParameterSetting setting;
            if (!value(text) || !parseSetting(text, setting, error))
                return false;
            options.settings.push_back(setting);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" does not come here; it goes on to the branches below and is taken as an
            // input file name.
            error = "unknown option " + arg;
            return false;
        } else if (arg.empty()) {
            // An empty input name means "render the demo" to the rest of the program, so an
            // explicit "" must fail here rather than be stored.
            error = "the input file name is empty";
            return false;
        } else if (options.input.empty()) {
            options.input = arg;
        } else {
            error = "more than one input file given (" + options.input + ", " + arg + ")";
            return false;
        }
    }
    // A preset is shown as it is in the file, with nothing applied on top or rendered.
    if (!options.presetInfo.empty() &&
        (!options.input.empty() || !options.stateIn.empty() || !options.settings.empty())) {
        // Other options, such as --block or --output, may stand beside --preset-info without an
        // error.
        error = "--preset-info takes no input file, --state-in or --set";
        return false;
    }
    return true;
}

// The defaults and ranges in this text are typed in by hand. A change to the defaults in
// RenderOptions or to the limits in the parser has to be repeated here.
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
           "  --set NAME=VALUE     set a parameter by ID or title (any case); repeatable.\n"
           "                       A plain number from 0 to 1 is a normalized value:\n"
           "                       Mix=0.5 is half way, Body=0 is the bottom of its range.\n"
           "                       Anything else is read by the effect as displayed text,\n"
           "                       in the parameter's units: Gain=27 (dB), Body=-5 (dB),\n"
           "                       LoFi=on, Mix=50%. Add the unit to have a small number\n"
           "                       read as text: Mix=1% is 1 %, Mix=1 is 100 %.\n"
           "                       Meter Mode, Bypass and Preset take normalized values only.\n"
           "  --state-in FILE      restore a state saved by --state-out (or a host) first;\n"
           "                       --set values apply on top of it\n"
           "  --state-out FILE     save the effect's state after rendering\n"
           "                       State files named *.vstpreset are VST3 preset files, as\n"
           "                       hosts load and save them; any other name holds the\n"
           "                       effect's bare state record.\n"
           "  --preset-info FILE   print a .vstpreset's class ID and every parameter's value\n"
           "                       and text in it, and exit\n"
           "  --editor-png FILE    also write a picture of the effect's editor as it stands\n"
           "                       after the render (its knobs, its meter), drawn by the\n"
           "                       effect's own editor code without a display\n"
           "  --editor-scale F     the editor's content scale for that picture, 0.5 to 4\n"
           "                       (default 1: 390 by 573 pixels; 2: 780 by 1146)\n"
           "  --list-params        print every parameter (ID, title, units, value and its\n"
           "                       text, after --state-in and --set) and exit\n"
           "  -h, --help           this text\n"
           "A render that takes longer than a second shows a progress bar on a terminal.\n";
}

} // namespace trv::render
