/*
 * Converts between the bytes of a .vstpreset file and a VstPreset, leaving the format itself to
 * the SDK's PresetFile and working on memory streams instead of files. Decoding adds checks around
 * the SDK reader: the chunk list must be complete and end the file, and each chunk used must lie
 * between the header and that list. The path test and the class ID text are small helpers that
 * stand apart from this.
 */
#include "VstPresetFile.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cctype>
#include <cstring>

namespace trv::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The layout PresetFile writes: a 48-byte header ending with the chunk list's offset (bytes 40 to
// 47); the list, last in the file, is its ID, an entry count and 20 bytes per entry.
constexpr std::int64_t kHeaderSize = 48;
constexpr std::int64_t kListOffsetAt = 40;
constexpr std::int64_t kListHeadSize = 8;
constexpr std::int64_t kEntrySize = 20;

// Starts at the highest byte and shifts down to the lowest: the four bytes 30 01 00 00
// (hexadecimal) give 0x130, or 304. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the rest. The caller must make sure that the range lies inside `bytes`.
std::int64_t littleEndianAt(const std::vector<char>& bytes, std::int64_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(at + i)]);
    return static_cast<std::int64_t>(value);
}

// PresetFile reads as many entries as it finds: a file cut inside its chunk list still reads.
bool chunkListIsWhole(const std::vector<char>& bytes, int32 entriesRead, std::int64_t& listOffset) {
    // Must run after readChunkList has succeeded, because it indexes the header and the start of
    // the list without bounds checks of its own.
    const auto size = static_cast<std::int64_t>(bytes.size());
    listOffset = littleEndianAt(bytes, kListOffsetAt, 8);
    const std::int64_t count = littleEndianAt(bytes, listOffset + 4, 4);
    // The list must end exactly where the file ends. With the list at 148 and two entries, that is
    // 148 + 8 + 40 = 196 bytes; a shorter file or trailing bytes fail.
    return count == entriesRead && listOffset + kListHeadSize + count * kEntrySize == size;
}

bool copyChunk(const std::vector<char>& bytes, const PresetFile::Entry& entry,
               std::int64_t listOffset, std::vector<char>& chunk) {
    // The size is compared with the room left instead of adding offset and size, a sum that a
    // damaged file could make overflow. With the list at 148, a chunk at 48 may have up to 100
    // bytes. A size of zero passes and gives an empty chunk.
    if (entry.offset < kHeaderSize || entry.size < 0 || entry.offset > listOffset ||
        entry.size > listOffset - entry.offset)
        return false;
    chunk.assign(bytes.begin() + entry.offset, bytes.begin() + entry.offset + entry.size);
    return true;
}

} // namespace

bool isVstPresetPath(const std::string& path) {
    static const std::string extension = ".vstpreset";
    // A path that consists of the extension alone does not count as a preset file.
    if (path.size() <= extension.size())
        return false;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        const auto c = static_cast<unsigned char>(path[path.size() - extension.size() + i]);
        if (std::tolower(c) != extension[i])
            return false;
    }
    return true;
}

std::string classIdText(const FUID& classId) {
    // Room for 32 digits and the terminator.
    char8 text[33] = {};
    classId.toString(text);
    return text;
}

bool decodeVstPreset(const std::vector<char>& bytes, VstPreset& preset, std::string& problem) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "VST3", 4) != 0) {
        problem = "is not a VST3 preset file";
        return false;
    }
    // The stream works directly on `bytes` without a copy, so `bytes` must outlive it. The
    // const_cast is acceptable because the stream is only read.
    MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<TSize>(bytes.size()));
    PresetFile file(&stream);
    std::int64_t listOffset = 0;
    if (!file.readChunkList() || !chunkListIsWhole(bytes, file.getEntryCount(), listOffset)) {
        problem = "is cut short or damaged: its chunk list is incomplete";
        return false;
    }
    const PresetFile::Entry* component = file.getEntry(kComponentState);
    if (!component) {
        problem = "holds no component state";
        return false;
    }
    // Filled separately and moved out at the end, so a failure leaves the caller's `preset` as it
    // was.
    VstPreset read;
    read.classId = file.getClassID();
    if (!copyChunk(bytes, *component, listOffset, read.componentState)) {
        problem = "is damaged: its component state lies outside the file";
        return false;
    }
    if (const PresetFile::Entry* controller = file.getEntry(kControllerState)) {
        // Keeps an empty controller chunk (an empty vector) apart from an absent one (no value).
        read.controllerState.emplace();
        if (!copyChunk(bytes, *controller, listOffset, *read.controllerState)) {
            problem = "is damaged: its controller state lies outside the file";
            return false;
        }
    }
    preset = std::move(read);
    return true;
}

bool encodeVstPreset(const VstPreset& preset, std::vector<char>& bytes) {
    // Streams over the chunks' own bytes, read from the start.
    MemoryStream component(const_cast<char*>(preset.componentState.data()),
                           static_cast<TSize>(preset.componentState.size()));
    // Gives the reference below something to bind to when there is no controller state; the null
    // pointer passed to savePreset then leaves that chunk out.
    std::vector<char> noController;
    const std::vector<char>& controllerBytes =
        preset.controllerState ? *preset.controllerState : noController;
    MemoryStream controller(const_cast<char*>(controllerBytes.data()),
                            static_cast<TSize>(controllerBytes.size()));
    MemoryStream out;
    if (!PresetFile::savePreset(&out, preset.classId, &component,
                                preset.controllerState ? &controller : nullptr))
        return false;
    // Reached only when saving succeeded, so a failure leaves `bytes` unchanged.
    bytes.assign(out.getData(), out.getData() + out.getSize());
    return true;
}

} // namespace trv::render
