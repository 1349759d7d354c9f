#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace trv {

// Identifiers accepted by Processor::setParameter; the values equal the plug-in's parameter IDs.
enum class Parameter : std::uint32_t {
    gain = 0,
    body = 1,
    slay = 2,
    loFi = 3,
    moduleOn = 4,
    mix = 5,
    inputGain = 6,
    meterMode = 7,
    bypass = 0x62706173, // 'bpas'
};

// The plug-in's program-change parameter, which the processor never sees.
constexpr std::uint32_t kPresetId = 0x70727374; // 'prst'

constexpr std::uint32_t idOf(Parameter p) {
    return static_cast<std::uint32_t>(p);
}

constexpr std::uint32_t kBypassId = idOf(Parameter::bypass);

// How a value is shown as a number and read back from one.
enum class DisplayKind : std::int32_t {
    noText = -1,        // Preset and Bypass: no text of their own
    curvedGainDb = 0,   // 36 x^1.2 dB
    bodyDb = 1,         // 10 x - 10 dB
    percentDecimal = 2, // 100 x, one decimal
    percentInteger = 3, // 100 x, truncated
    inputGainDb = 4,    // 120 x - 96 dB
    onOff = 5,
    meterModeName = 6,
};

// What a parameter promises its host; each maps to one host flag.
namespace parameterFlags {
constexpr std::uint32_t automatable = 1;
constexpr std::uint32_t list = 2;
constexpr std::uint32_t programChange = 4;
constexpr std::uint32_t bypass = 8;
} // namespace parameterFlags

// One parameter, everything every layer needs to know of it.
struct ParameterRow {
    std::uint32_t id;
    const char16_t* title;
    const char16_t* units; // null for none; note the leading space of Mix and Input Gain
    double minPlain;
    double maxPlain;
    double registeredDefault; // plain value reported to hosts as the default
    double runtimeDefault;    // normalized value a new instance starts with, the editor's reset
    std::int32_t stepCount;   // 0 continuous, 1 a switch
    std::uint32_t flags;
    DisplayKind display;
    const wchar_t* caption; // on the panel; null where the panel has no control of its own
};

namespace detail {
constexpr std::uint32_t kAutomate = parameterFlags::automatable;
constexpr std::uint32_t kList = parameterFlags::automatable | parameterFlags::list;
} // namespace detail

// Every parameter, in slot order: the order of the value copies and of the state record.
// Module On is registered with the default off, but a new instance starts with it on. Gain and
// Body start at their detents, the exact positions of 22.3872 linear drive and 0.8175320379 linear
// shelf gain.
constexpr ParameterRow kParameterTable[] = {
    {kPresetId, u"Preset", nullptr, 0.0, 1.0, 0.0, 0.0, 1, parameterFlags::programChange,
     DisplayKind::noText, nullptr},
    {idOf(Parameter::bypass), u"Bypass", nullptr, 0.0, 1.0, 0.0, 0.0, 1,
     detail::kList | parameterFlags::bypass, DisplayKind::noText, nullptr},
    {idOf(Parameter::gain), u"Gain", u"dB", 0.0, 36.0, 28.326102850357103, 0.7868361902876972, 0,
     detail::kAutomate, DisplayKind::curvedGainDb, L"GAIN"},
    {idOf(Parameter::body), u"Body", u"dB", -10.0, 0.0, -1.7499043792117703, 0.8250095620788229, 0,
     detail::kAutomate, DisplayKind::bodyDb, L"BODY"},
    {idOf(Parameter::slay), u"Slay", u"%", 0.0, 100.0, 100.0, 1.0, 0, detail::kAutomate,
     DisplayKind::percentDecimal, L"DRIVE"},
    {idOf(Parameter::loFi), u"LoFi", nullptr, 0.0, 1.0, 0.0, 0.0, 1, detail::kList,
     DisplayKind::onOff, L"LO-FI"},
    {idOf(Parameter::moduleOn), u"Module On", nullptr, 0.0, 1.0, 0.0, 1.0, 1, detail::kList,
     DisplayKind::onOff, nullptr},
    {idOf(Parameter::mix), u"Mix", u" %", 0.0, 100.0, 100.0, 1.0, 0, detail::kAutomate,
     DisplayKind::percentInteger, L"MIX"},
    {idOf(Parameter::inputGain), u"Input Gain", u" dB", -96.0, 24.0, 0.0, 0.8, 0, detail::kAutomate,
     DisplayKind::inputGainDb, L"INPUT"},
    {idOf(Parameter::meterMode), u"Meter Mode", nullptr, 0.0, 2.0, 1.0, 0.5, 0, detail::kAutomate,
     DisplayKind::meterModeName, nullptr},
};

constexpr std::size_t kParameterCount = std::size(kParameterTable);

// The slot of a parameter ID, or nothing for an ID that is not in the table.
constexpr std::optional<std::size_t> slotOf(std::uint32_t id) {
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        if (kParameterTable[slot].id == id)
            return slot;
    }
    return std::nullopt;
}

// The row of a processor parameter; every one of them is in the table.
constexpr const ParameterRow& rowOf(Parameter p) {
    return kParameterTable[*slotOf(idOf(p))];
}

namespace detail {
template <std::size_t... Slot>
constexpr std::array<std::uint32_t, kParameterCount> slotIds(std::index_sequence<Slot...>) {
    return {kParameterTable[Slot].id...};
}
} // namespace detail

// The parameter ID of each slot, in slot order.
inline constexpr std::array<std::uint32_t, kParameterCount> kParameterIds =
    detail::slotIds(std::make_index_sequence<kParameterCount>{});

} // namespace trv
