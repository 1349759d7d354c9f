#pragma once

#include "pluginterfaces/base/funknown.h"

#include <optional>
#include <string>
#include <vector>

namespace trv::render {

// A preset as hosts exchange them (.vstpreset), in the SDK's preset file format: a header naming
// the effect class, then chunks with the component's state and, optionally, the controller's.
struct VstPreset {
    Steinberg::FUID classId;
    std::vector<char> componentState;
    std::optional<std::vector<char>> controllerState;
};

// True for a path ending in .vstpreset (any case): state files are chosen by their extension.
bool isVstPresetPath(const std::string& path);

// A class ID as the file's header writes it: 32 hexadecimal digits.
std::string classIdText(const Steinberg::FUID& classId);

// Reads the file image `bytes` through the SDK's PresetFile. False with a one-line `problem` for
// other files, a chunk list that is cut short or points outside the file, or no component state.
bool decodeVstPreset(const std::vector<char>& bytes, VstPreset& preset, std::string& problem);

// The file image of `preset`, written by the SDK's PresetFile.
bool encodeVstPreset(const VstPreset& preset, std::vector<char>& bytes);

} // namespace trv::render
