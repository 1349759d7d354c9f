// The UI binary's one export: the X11 UI's descriptor.
#include "PluginUris.h"
#include "UiInstance.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace {

using trv::lv2::Ui;
using trv::lv2::UiInstance;

// The list ends with a null pointer. The result is null both for a missing feature and for one
// whose data is null, so callers cannot tell these apart.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features) {
        if (std::strcmp((*features)->URI, uri) == 0)
            return (*features)->data;
    }
    return nullptr;
}

// The title of the UI's own window: the one the host gives among its options, else the plug-in's
// name.
const char* windowTitle(const LV2_Feature* const* features, const char* pluginUri) {
    // Options are keyed by numbers the host assigns to URIs, so the title can be looked up only
    // when the host offers both the map and the options.
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* option =
        static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    if (map && option) {
        const LV2_URID title = map->map(map->handle, LV2_UI__windowTitle);
        const LV2_URID string = map->map(map->handle, LV2_ATOM__String);
        // The array ends with an entry whose key is 0 and whose value is null.
        for (; option->key != 0 || option->value; ++option) {
            // The type is checked too, because the value is untyped and is read as a C string only
            // when marked as one.
            if (option->key == title && option->type == string && option->value)
                return static_cast<const char*>(option->value);
        }
    }
    // A null or unknown plug-in URI gets the stereo name.
    const bool mono = pluginUri && std::strcmp(pluginUri, trv::lv2::kMonoUri) == 0;
    return mono ? trv::lv2::kMonoName : trv::lv2::kStereoName;
}

// Gathers the host's callbacks and optional features and opens a UiInstance with them. The
// parent's X11 window id travels as an integer inside the feature's data pointer, hence the casts.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    Ui::Host host;
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    // No parent, or a null one: the UI is for a host that shows it (ui:showInterface).
    const auto parent = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(feature(features, LV2_UI__parent)));
    std::unique_ptr<UiInstance> ui =
        UiInstance::open(host, parent, windowTitle(features, pluginUri));
    if (!ui)
        return nullptr;
    // The widget goes back the same way: a window id in a pointer's place, not an address to
    // follow.
    if (widget)
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(ui->widget()));
    // From here the host holds the only reference, and cleanup deletes it.
    return ui.release();
}

// The handle must be one that instantiate returned and cleanup has not yet deleted.
UiInstance& instance(LV2UI_Handle handle) {
    return *static_cast<UiInstance*>(handle);
}

void cleanup(LV2UI_Handle handle) {
    delete &instance(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    instance(handle).ui().portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    return instance(handle).idle();
}

int show(LV2UI_Handle handle) {
    return instance(handle).show();
}

int hide(LV2UI_Handle handle) {
    return instance(handle).hide();
}

// These tables have static storage, since the host keeps using the pointers extensionData returns.
const LV2UI_Idle_Interface kIdle = {idle};
const LV2UI_Show_Interface kShow = {show, hide};

const void* extensionData(const char* uri) {
    if (!uri)
        return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &kIdle;
    return std::strcmp(uri, LV2_UI__showInterface) == 0 ? &kShow : nullptr;
}

const LV2UI_Descriptor kDescriptor = {trv::lv2::kUiUri, instantiate, cleanup, portEvent,
                                      extensionData};

} // namespace

// Hosts count up from 0 until they get null, so this announces a single UI.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
