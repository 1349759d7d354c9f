#include "ValueText.h"

#include "Processor.h"

#include <cwchar>

namespace trv::vst3 {

std::wstring valueText(Steinberg::Vst::ParamID id, double value) {
    wchar_t text[64];
    switch (static_cast<trv::Parameter>(id)) {
    case trv::Parameter::gain:
        std::swprintf(text, 64, L"%.1f dB", trv::Processor::gainDecibels(value));
        break;
    case trv::Parameter::inputGain:
        std::swprintf(text, 64, L"%.1f dB", trv::Processor::inputDecibels(value));
        break;
    case trv::Parameter::body:
        std::swprintf(text, 64, L"%.1f dB", trv::Processor::bodyDecibels(value));
        break;
    default: // Slay and Mix
        std::swprintf(text, 64, L"%.0f%%", 100 * value);
        break;
    }
    return text;
}

} // namespace trv::vst3
