// The UI binary's one export: the X11 UI's descriptor.
#include "PluginUris.h"
#include "Ui.h"

#include <cstring>

namespace {

using trv::lv2::Ui;

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features) {
        if (std::strcmp((*features)->URI, uri) == 0)
            return (*features)->data;
    }
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    Ui::Host host;
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
    const auto parent = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(feature(features, LV2_UI__parent)));
    std::unique_ptr<Ui> ui = Ui::open(host, parent);
    if (!ui)
        return nullptr;
    if (widget)
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(ui->window()));
    return ui.release();
}

void cleanup(LV2UI_Handle handle) {
    delete static_cast<Ui*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    static_cast<Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) {
    static_cast<Ui*>(handle)->idle();
    return 0;
}

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
}

const LV2UI_Descriptor kDescriptor = {trv::lv2::kUiUri, instantiate, cleanup, portEvent,
                                      extensionData};

} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
