#pragma once

#include <string>
#include <vector>

namespace trv::host {
class PluginInstance;
}

namespace trv::render {

// The texts a parameter reads besides a normalized number: numbers in its units and its words
// (a switch's on and off).
struct ValueForms {
    std::string title;
    std::string units; // without surrounding spaces; empty: none
    bool readsNumbers = false;
    std::vector<std::string> words;
};

// What the loaded effect reads for parameter `id`, asked through its own text functions.
ValueForms valueFormsOf(const host::PluginInstance& plugin, unsigned id);

enum class ValueTextKind { number, word, notFinite, malformed };

// A value text is taken only when it is read whole: a decimal number optionally followed by the
// units (any case, spaces allowed), or one of the words (any case). A number that overflows or
// names no value (inf, nan) is notFinite even with its unit; the effect's own reader would take
// such a text, or "2O" as 2, without a word.
ValueTextKind classifyValueText(const std::string& text, const ValueForms& forms);

// "Gain takes a number in dB, or a normalized number from 0 to 1", for error messages.
std::string describeValueForms(const ValueForms& forms);

} // namespace trv::render
