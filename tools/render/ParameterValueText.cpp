/*
 * Works out which texts a plug-in parameter understands and judges a given text against them.
 * valueFormsOf puts the questions to the plug-in and gathers the answers in a ValueForms;
 * classifyValueText and describeValueForms then work from that record alone, so a refusal and its
 * message rest on the same answers.
 */
#include "ParameterValueText.h"

#include "CaselessText.h"
#include "DecimalNumber.h"
#include "PluginInstance.h"

#include "public.sdk/source/vst/utility/stringconvert.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace trv::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Strips the space character only; tabs and line ends stay. A text of nothing but spaces becomes
// empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isUnitOrNothing(const std::string& rest, const ValueForms& forms) {
    const std::string unit = trimmed(rest);
    return unit.empty() || (!forms.units.empty() && host::equalIgnoringCase(unit, forms.units));
}

} // namespace

ValueForms valueFormsOf(const host::PluginInstance& plugin, unsigned id) {
    ValueForms forms;
    IEditController& controller = *plugin.controller();
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk || info.id != id)
            continue;
        forms.title = StringConvert::convert(info.title);
        forms.units = trimmed(StringConvert::convert(info.units));
        forms.readsNumbers = plugin.valueFromText(id, "0").has_value();
        // With stepCount 1 this asks for the texts of 0.0 and 1.0, with stepCount 2 also 0.5. A
        // stepCount of 0 runs no turn, so such a parameter has no words.
        for (int32 step = 0; info.stepCount > 0 && step <= info.stepCount; ++step) {
            const std::string word =
                trimmed(plugin.textOfValue(id, static_cast<double>(step) / info.stepCount));
            // A step text that begins as a number is left to the number form, and one the plug-in
            // cannot read back is dropped.
            if (!word.empty() && decimalPrefix(word) == 0 && plugin.valueFromText(id, word))
                forms.words.push_back(word);
        }
    }
    return forms;
}

ValueTextKind classifyValueText(const std::string& text, const ValueForms& forms) {
    const std::string value = trimmed(text);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    const auto read = static_cast<std::size_t>(end - value.c_str());
    // strtod serves only to spot inf, nan and overflow: "1e999 dB" gives infinity and leaves "
    // dB". Tested first, since the digits alone could pass as a number below.
    if (read > 0 && !std::isfinite(number) && isUnitOrNothing(value.substr(read), forms))
        return ValueTextKind::notFinite;
    const std::size_t digits = decimalPrefix(value);
    if (digits > 0)
        return forms.readsNumbers && isUnitOrNothing(value.substr(digits), forms)
                   ? ValueTextKind::number
                   : ValueTextKind::malformed;
    for (const std::string& word : forms.words) {
        if (host::equalIgnoringCase(value, word))
            return ValueTextKind::word;
    }
    return ValueTextKind::malformed;
}

std::string describeValueForms(const ValueForms& forms) {
    std::string taken;
    // Off, Low and High become "Off, Low or High".
    for (std::size_t i = 0; i < forms.words.size(); ++i)
        taken += (i == 0 ? "" : i + 1 == forms.words.size() ? " or " : ", ") + forms.words[i];
    if (forms.readsNumbers) {
        taken += taken.empty() ? "" : ", ";
        taken += forms.units.empty() ? "a number" : "a number in " + forms.units;
    }
    return forms.title + " takes " + taken + (taken.empty() ? "" : ", or ") +
           "a normalized number from 0 to 1";
}

} // namespace trv::render
