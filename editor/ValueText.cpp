/*
 * Formats a normalized parameter value by looking up its display kind, converting it to the
 * displayed number and printing that with its unit.
 */
#include "ValueText.h"

#include "ParameterDisplay.h"

#include <cwchar>

namespace trv::editor {

using trv::DisplayKind;

std::wstring valueText(std::uint32_t id, double value) {
    const std::optional<std::size_t> slot = trv::slotOf(id);
    // An id without a slot gets noText, which the default case prints as a percentage.
    const DisplayKind kind = slot ? trv::kParameterTable[*slot].display : DisplayKind::noText;
    const double number = trv::displayedNumber(kind, value);
    wchar_t text[64];
    switch (kind) {
    case DisplayKind::curvedGainDb:
    case DisplayKind::bodyDb:
    case DisplayKind::inputGainDb:
        std::swprintf(text, 64, L"%.1f dB", number);
        break;
    default: // Slay and Mix, rounded to whole percent
        std::swprintf(text, 64, L"%.0f%%", number);
        break;
    }
    return text;
}

} // namespace trv::editor
