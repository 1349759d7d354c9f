#pragma once

#include "RuntimeValues.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace trv::vst3::test {

using Bytes = std::vector<std::uint8_t>;

struct StateEntry {
    std::uint32_t id;
    double value;
};

inline void appendLittleEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A state record put together byte by byte, independently of the component's writer.
inline Bytes stateRecord(const std::vector<StateEntry>& entries, std::uint32_t magic = 0x54525658,
                         std::uint32_t version = 1,
                         std::uint32_t count = static_cast<std::uint32_t>(kParameterCount)) {
    Bytes bytes;
    appendLittleEndian(bytes, magic, 4);
    appendLittleEndian(bytes, version, 4);
    appendLittleEndian(bytes, count, 4);
    for (const StateEntry& entry : entries) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &entry.value, sizeof bits);
        appendLittleEndian(bytes, entry.id, 4);
        appendLittleEndian(bytes, bits, 8);
    }
    return bytes;
}

// One entry per slot, in slot order.
inline std::vector<StateEntry> slotEntries(const RuntimeValues& values) {
    std::vector<StateEntry> entries;
    for (std::size_t slot = 0; slot < kParameterCount; ++slot)
        entries.push_back({kParameterIds[slot], values.load(slot)});
    return entries;
}

// What a reader of the record must make of `bytes`, modelled on the format alone: the values by
// slot when the record is to be taken, nothing when it is to be refused.
inline std::optional<RuntimeValues> acceptedValues(const Bytes& bytes) {
    constexpr std::size_t kRecordSize = 12 + 12 * kParameterCount;
    if (bytes.size() < kRecordSize)
        return std::nullopt;
    auto field = [&](std::size_t at, int size) {
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= std::uint64_t(bytes[at + i]) << (8 * i);
        return value;
    };
    if (field(0, 4) != 0x54525658 || field(4, 4) != 1 || field(8, 4) != kParameterCount)
        return std::nullopt;
    RuntimeValues values = kRuntimeDefaults;
    bool seen[kParameterCount] = {};
    for (std::size_t entry = 0; entry < kParameterCount; ++entry) {
        const auto slot = slotOf(static_cast<std::uint32_t>(field(12 + 12 * entry, 4)));
        const std::uint64_t bits = field(16 + 12 * entry, 8);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!slot || seen[*slot] || !(value >= 0.0 && value <= 1.0))
            return std::nullopt;
        seen[*slot] = true;
        values.store(*slot, value);
    }
    return values;
}

// What the host stores for a component: its getState bytes.
inline Bytes savedState(Steinberg::Vst::IComponent& component) {
    Steinberg::MemoryStream stream;
    if (component.getState(&stream) != Steinberg::kResultOk)
        return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.getData());
    return Bytes(data, data + stream.getSize());
}

// Hands `bytes` back to the component as a host does when it loads a project.
inline Steinberg::tresult restoreState(Steinberg::Vst::IComponent& component, const Bytes& bytes) {
    Steinberg::MemoryStream stream;
    if (!bytes.empty())
        stream.write(const_cast<std::uint8_t*>(bytes.data()),
                     static_cast<Steinberg::int32>(bytes.size()), nullptr);
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    return component.setState(&stream);
}

} // namespace trv::vst3::test
