// Parameter values as text and back: the display of every kind with its rounding and clamping,
// the parse rules, and the parameters that have no text of their own.
#include "Component.h"
#include "LegacyRangeParameter.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace trv::vst3 {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr ParamID kGain = idOf(Parameter::gain), kBody = idOf(Parameter::body),
                  kSlay = idOf(Parameter::slay), kLoFi = idOf(Parameter::loFi),
                  kModuleOn = idOf(Parameter::moduleOn), kMix = idOf(Parameter::mix),
                  kInputGain = idOf(Parameter::inputGain), kMeterMode = idOf(Parameter::meterMode);

class ParameterText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(component->initialize(nullptr), kResultOk); }
    void TearDown() override { component->terminate(); }

    // The text and result for a value; the buffer starts filled so that an unwritten one shows.
    std::pair<std::string, tresult> display(ParamID id, double value) {
        String128 text;
        std::fill(std::begin(text), std::end(text), u'#');
        const tresult result = component->getParamStringByValue(id, value, text);
        return {StringConvert::convert(text), result};
    }

    IPtr<Component> component = owned(new Component());
};

TEST_F(ParameterText, EveryKindShowsItsNumberWithoutUnits) {
    const struct {
        ParamID id;
        double value;
        const char* text;
    } cases[] = {
        // Gain follows the drive curve, not its linear plain range of 0 to 36.
        {kGain, 0.7868361902876972, "27.0"},
        {kGain, 0.75, "25.5"},
        {kGain, 1.0, "36.0"},
        {kGain, 0.0, "0.0"},
        {kBody, 0.8250095620788229, "-1.7"},
        {kBody, 0.0, "-10.0"},
        {kBody, 1.0, "0.0"},
        {kSlay, 1.0, "100.0"},
        {kSlay, 0.123, "12.3"},
        // Mix is truncated toward zero, not rounded.
        {kMix, 0.995, "99"},
        {kMix, 1.0, "100"},
        {kMix, 0.0, "0"},
        {kInputGain, 0.8, "0.0"},
        {kInputGain, 0.0, "-96.0"},
        {kInputGain, 1.0, "24.0"},
        {kLoFi, 0.4999, "off"},
        {kLoFi, 0.5, "on"},
        {kModuleOn, 1.0, "on"},
        {kMeterMode, 0.2499, "In"},
        {kMeterMode, 0.25, "Gain Reduction"},
        {kMeterMode, 0.7499, "Gain Reduction"},
        {kMeterMode, 0.75, "Out"},
        // Out-of-range and non-finite values are clamped before formatting.
        {kSlay, 2.0, "100.0"},
        {kSlay, kNaN, "0.0"},
        {kSlay, kInf, "0.0"},
        {kBody, -3.0, "-10.0"},
        {kMeterMode, 7.0, "Out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.id << " at " << c.value);
        EXPECT_EQ(display(c.id, c.value),
                  std::make_pair(std::string(c.text), tresult(kResultTrue)));
    }
}

TEST_F(ParameterText, PresetAndBypassHaveNoTextAndUnknownIdsNone) {
    EXPECT_EQ(display(kPresetId, 1.0), std::make_pair(std::string(), tresult(kResultFalse)));
    EXPECT_EQ(display(kBypassId, 1.0), std::make_pair(std::string(), tresult(kResultFalse)));
    String128 text = {u'x', 0};
    EXPECT_EQ(component->getParamStringByValue(8, 0.5, text), kResultFalse);
    EXPECT_EQ(component->getParamStringByValue(kGain, 0.5, nullptr), kInvalidArgument);
}

constexpr double kUntouched = -42.0;

// Text for a trace: ASCII as it is, other code units as \uXXXX.
std::string printable(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(*text));
        out += *text < 0x80 ? std::string(1, char(*text)) : std::string(escaped);
    }
    return out;
}

struct ParseCase {
    ParamID id;
    const char16_t* text;
    tresult result;
    double value; // kUntouched when the text is refused
};

TEST_F(ParameterText, TextIsParsedByKindAndClampedOrRefused) {
    const char16_t loneSurrogate[] = {u'1', 0xD800, u'2', 0};
    const char16_t narrowsToOn[] = {0x016F, u'n', 0}; // its low byte is 'o'
    const ParseCase cases[] = {
        // On/off words, any case, the whole text only; other text goes to the number scan.
        {kLoFi, u"ON", kResultTrue, 1.0},
        {kLoFi, u"On", kResultTrue, 1.0},
        {kLoFi, u"OFF", kResultTrue, 0.0},
        {kModuleOn, u"oFf", kResultTrue, 0.0},
        {kLoFi, u"1", kResultTrue, 1.0},
        {kLoFi, u"0.3", kResultTrue, 0.3},
        {kLoFi, u" on", kResultFalse, kUntouched},
        {kLoFi, u"on ", kResultFalse, kUntouched},
        {kLoFi, u"onward", kResultFalse, kUntouched},
        {kLoFi, narrowsToOn, kResultFalse, kUntouched},
        // Numbers through the plain range; out of range clamps, non-finite becomes 0.
        {kBody, u"-5", kResultTrue, 0.5},
        {kBody, u"3", kResultTrue, 1.0},
        {kMix, u"150", kResultTrue, 1.0},
        {kMix, u"25", kResultTrue, 0.25},
        {kInputGain, u"-200", kResultTrue, 0.0},
        {kInputGain, u"0", kResultTrue, 0.8},
        {kSlay, u"50 %", kResultTrue, 0.5},
        {kSlay, u"  20", kResultTrue, 0.2},
        {kSlay, u"nan", kResultTrue, 0.0},
        {kSlay, u"1e999", kResultTrue, 0.0},
        // Gain reads along its display curve: (v / 36) ^ (1 / 1.2).
        {kGain, u"36", kResultTrue, 1.0},
        {kGain, u"27", kResultTrue, 0.7868362975662361},
        {kGain, u"27.0", kResultTrue, 0.7868362975662361},
        {kGain, u"9", kResultTrue, 0.3149802624737183},
        {kGain, u"-1", kResultTrue, 0.0},
        {kGain, u"1e999", kResultTrue, 0.0},
        // Text that is no number.
        {kSlay, u"", kResultFalse, kUntouched},
        {kSlay, u"loud", kResultFalse, kUntouched},
        {kSlay, loneSurrogate, kResultFalse, kUntouched},
        // Parameters that are never read from text, and an ID without a parameter.
        {kMeterMode, u"Out", kResultFalse, kUntouched},
        {kMeterMode, u"1", kResultFalse, kUntouched},
        {kBypassId, u"1", kResultFalse, kUntouched},
        {kPresetId, u"0", kResultFalse, kUntouched},
        {8, u"0.5", kResultFalse, kUntouched},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ID " << c.id << " from \"" << printable(c.text) << "\"");
        double value = kUntouched;
        auto* text = const_cast<TChar*>(reinterpret_cast<const TChar*>(c.text));
        EXPECT_EQ(component->getParamValueByString(c.id, text, value), c.result);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    double value = kUntouched;
    EXPECT_EQ(component->getParamValueByString(kGain, nullptr, value), kInvalidArgument);
    EXPECT_EQ(value, kUntouched);
}

// Gain's text means what it says: a typed number displays as itself (to the display's 0.1 dB,
// within the range), and a displayed text read back displays the same again.
TEST_F(ParameterText, GainTextReadsBackAsTyped) {
    const struct {
        const char16_t* typed;
        const char* shown;
    } cases[] = {{u"0", "0.0"},     {u"0.1", "0.1"}, {u"13.5", "13.5"},
                 {u"25.5", "25.5"}, {u"27", "27.0"}, {u"27.0", "27.0"},
                 {u"36", "36.0"},   {u"40", "36.0"}, {u"-5", "0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.typed));
        double value = kUntouched;
        auto* text = const_cast<TChar*>(reinterpret_cast<const TChar*>(c.typed));
        ASSERT_EQ(component->getParamValueByString(kGain, text, value), kResultTrue);
        EXPECT_EQ(display(kGain, value).first, c.shown);
    }
    EXPECT_EQ(display(kGain, 0.7868361902876972).first, "27.0");

    std::mt19937_64 random(16);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        const double x = unit(random);
        const std::string shown = display(kGain, x).first;
        const std::u16string wide(shown.begin(), shown.end());
        double back = kUntouched;
        ASSERT_EQ(
            component->getParamValueByString(
                kGain, const_cast<TChar*>(reinterpret_cast<const TChar*>(wide.c_str())), back),
            kResultTrue);
        EXPECT_EQ(display(kGain, back).first, shown) << "normalized " << x;
    }
}

// Apart from Gain, reading a displayed text gives the value back within the display's rounding.
TEST_F(ParameterText, DisplayedTextReadsBackWithinItsRounding) {
    const struct {
        ParamID id;
        double tolerance; // half a display step, as a normalized value
    } kinds[] = {{kBody, 0.05 / 10},
                 {kSlay, 0.05 / 100},
                 {kInputGain, 0.05 / 120},
                 {kMix, 1.0 / 100},
                 {kLoFi, 0.5}};
    for (const auto& kind : kinds) {
        for (int step = 0; step <= 200; ++step) {
            const double x = step / 200.0;
            String128 text;
            ASSERT_EQ(component->getParamStringByValue(kind.id, x, text), kResultTrue);
            double back = kUntouched;
            ASSERT_EQ(component->getParamValueByString(kind.id, text, back), kResultTrue);
            EXPECT_NEAR(back, x, kind.tolerance * (1.0 + 1e-9))
                << "ID " << kind.id << " showing " << StringConvert::convert(text);
        }
    }
}

// The parameter class on its own: a display kind it does not know shows nothing and reads numbers
// through its plain range.
TEST(LegacyRangeParameter, AnUnknownKindShowsNothing) {
    LegacyRangeParameter parameter(u"Test", 9, nullptr, -10.0, 10.0, 0.0);
    parameter.displayKind = static_cast<trv::DisplayKind>(7);
    String128 text = {u'x', u'y', 0};
    parameter.toString(0.5, text);
    EXPECT_EQ(text[0], 0);
    double value = kUntouched;
    EXPECT_TRUE(parameter.fromString(reinterpret_cast<const TChar*>(u"5"), value));
    EXPECT_DOUBLE_EQ(value, 0.75);
}

} // namespace
} // namespace trv::vst3
