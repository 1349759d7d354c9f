#pragma once

#include "PluginInstance.h"
#include "VstPresetFile.h"

#include <string>
#include <vector>

namespace trv::render {

// State files of the loaded effect in either of two formats, chosen by the file's extension: a
// .vstpreset as hosts exchange presets, or under any other name the effect's bare state (for this
// effect, its 132-byte record). Errors are one line and name the file.

// The preset in `path`, refused unless it is of the loaded effect's class.
bool readPresetOf(const host::PluginInstance& plugin, const std::string& path, VstPreset& preset,
                  std::string& error);

// Hands a preset's states to the effect as a host loading it does: the component state to the
// component and the controller, then the controller's own state when the effect has a controller
// object of its own (a single-object effect got it all with the component state).
bool applyPreset(host::PluginInstance& plugin, const VstPreset& preset, std::string& error);

// Restores the state saved in `path` in either format.
bool restoreStateFile(host::PluginInstance& plugin, const std::string& path, std::string& error);

// What a state file at `path` holds for the effect's current state.
bool stateFileContent(const host::PluginInstance& plugin, const std::string& path,
                      std::vector<char>& bytes, std::string& error);

} // namespace trv::render
