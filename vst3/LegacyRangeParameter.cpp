#include "LegacyRangeParameter.h"

#include "MeterMode.h"
#include "ParameterDisplay.h"
#include "ParameterValue.h"
#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace trv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;
using trv::DisplayKind;

namespace {

// Both directions work on one small ASCII buffer.
constexpr int32 kAsciiSize = 64;

// The text in ASCII, lower case, at most kAsciiSize - 1 characters. A code unit outside ASCII
// becomes '?', so that no such text can pass for a word.
void toLowerAscii(const TChar* text, char (&ascii)[kAsciiSize]) {
    int32 length = 0;
    for (; length < kAsciiSize - 1 && text[length] != 0; ++length) {
        const char16 unit = text[length];
        char c = unit < 0x80 ? static_cast<char>(unit) : '?';
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        ascii[length] = c;
    }
    ascii[length] = 0;
}

// The number the text starts with, read from its UTF-8 form as the SDK's own scan does on Linux,
// on every platform: the SDK's Windows scan reports a number for any text. The conversion throws
// on an unpaired surrogate: such a text is simply not a number.
bool scanNumber(const TChar* text, double& value) {
    try {
        const std::string utf8 = StringConvert::convert(text);
        return std::sscanf(utf8.c_str(), "%lf", &value) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void LegacyRangeParameter::toString(ParamValue normalized, String128 out) const {
    const double x = trv::clampStored(normalized);
    char text[kAsciiSize] = {};
    switch (displayKind) {
    case DisplayKind::curvedGainDb:
    case DisplayKind::bodyDb:
    case DisplayKind::percentDecimal:
    case DisplayKind::inputGainDb:
        std::snprintf(text, sizeof text, "%.1f", trv::displayedNumber(displayKind, x));
        break;
    case DisplayKind::percentInteger:
        std::snprintf(text, sizeof text, "%d",
                      static_cast<int>(trv::displayedNumber(displayKind, x)));
        break;
    case DisplayKind::onOff:
        std::snprintf(text, sizeof text, "%s", x >= 0.5 ? "on" : "off");
        break;
    case DisplayKind::meterModeName:
        std::snprintf(text, sizeof text, "%s", trv::meterModeName(trv::meterModeOf(x)));
        break;
    default:
        break;
    }
    UString(out, str16BufferSize(String128)).fromAscii(text);
}

bool LegacyRangeParameter::fromString(const TChar* text, ParamValue& normalized) const {
    if (displayKind == DisplayKind::meterModeName || !text)
        return false;
    if (displayKind == DisplayKind::onOff) {
        char word[kAsciiSize];
        toLowerAscii(text, word);
        if (std::strcmp(word, "on") == 0 || std::strcmp(word, "off") == 0) {
            normalized = word[1] == 'n' ? 1.0 : 0.0;
            return true;
        }
    }
    double number = 0.0;
    if (!scanNumber(text, number))
        return false;
    // Gain reads along its display curve, so that a displayed text typed back gives its value.
    normalized = trv::normalizedOfUserValue({displayKind, getMin(), getMax()}, number);
    return true;
}

} // namespace trv::vst3
