/*
 * Moves the effect's state between a loaded plug-in and the bytes of a state file. Reading goes
 * from file to bytes, for a preset on through decoding and the class check, and ends in
 * restoreState(); a separate controller then gets its own state. Writing collects the same parts
 * in the same order and leaves storing the bytes to the caller.
 */
#include "EffectState.h"

#include "StateFile.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "public.sdk/source/common/memorystream.h"

namespace trv::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

FUID classIdOf(const host::PluginInstance& plugin) {
    return FUID::fromTUID(plugin.classInfo().ID().data());
}

// Null when the component is its own controller.
IEditController* separateController(const host::PluginInstance& plugin) {
    // A component that also answers as controller is one object, and its state must not be handed
    // over or saved twice.
    return U::cast<IEditController>(plugin.component()) ? nullptr : plugin.controller();
}

} // namespace

bool readPresetOf(const host::PluginInstance& plugin, const std::string& path, VstPreset& preset,
                  std::string& error) {
    std::vector<char> bytes;
    if (!readStateFile(path, bytes, error))
        return false;
    std::string problem;
    if (!decodeVstPreset(bytes, preset, problem)) {
        error = path + " " + problem;
        return false;
    }
    const FUID expected = classIdOf(plugin);
    // Checked before anything is applied, so a preset of another class leaves the effect
    // untouched.
    if (preset.classId != expected) {
        error = path + " is a preset of class " + classIdText(preset.classId) + ", not of " +
                plugin.classInfo().name() + " (" + classIdText(expected) + ")";
        return false;
    }
    return true;
}

bool applyPreset(host::PluginInstance& plugin, const VstPreset& preset, std::string& error) {
    if (!plugin.restoreState(preset.componentState, error))
        return false;
    IEditController* controller = separateController(plugin);
    // A preset may lack the controller part; the component state alone then counts as success.
    if (!controller || !preset.controllerState)
        return true;
    // The stream works on this memory through a non-const pointer, so it gets a copy that outlives
    // it, not the caller's const preset.
    std::vector<char> state = *preset.controllerState;
    MemoryStream stream(state.data(), static_cast<TSize>(state.size()));
    const tresult result = controller->setState(&stream);
    // A controller without state of its own may answer kNotImplemented, which is no failure.
    if (result != kResultOk && result != kNotImplemented) {
        error = plugin.classInfo().name() + "'s controller refused its state";
        return false;
    }
    return true;
}

bool restoreStateFile(host::PluginInstance& plugin, const std::string& path, std::string& error) {
    if (isVstPresetPath(path)) {
        VstPreset preset;
        if (!readPresetOf(plugin, path, preset, error))
            return false;
        if (!applyPreset(plugin, preset, error)) {
            // The messages of restoring do not know the file, so its path is put in front here.
            error = path + ": " + error;
            return false;
        }
        return true;
    }
    std::vector<char> state;
    if (!readStateFile(path, state, error))
        return false;
    if (!plugin.restoreState(state, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool stateFileContent(const host::PluginInstance& plugin, const std::string& path,
                      std::vector<char>& bytes, std::string& error) {
    if (!isVstPresetPath(path))
        return plugin.saveState(bytes, error);
    VstPreset preset;
    preset.classId = classIdOf(plugin);
    if (!plugin.saveState(preset.componentState, error))
        return false;
    if (IEditController* controller = separateController(plugin)) {
        MemoryStream stream;
        const tresult result = controller->getState(&stream);
        // With kNotImplemented the controller state stays unset, which applyPreset() accepts when
        // the preset is loaded again.
        if (result == kResultOk)
            preset.controllerState.emplace(stream.getData(), stream.getData() + stream.getSize());
        else if (result != kNotImplemented) {
            error = plugin.classInfo().name() + "'s controller could not write its state";
            return false;
        }
    }
    if (!encodeVstPreset(preset, bytes)) {
        error = "cannot make a preset of " + plugin.classInfo().name() + "'s state";
        return false;
    }
    return true;
}

} // namespace trv::render
