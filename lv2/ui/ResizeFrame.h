#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include <lv2/ui/ui.h>

namespace trv::lv2 {

// The editor's frame in an LV2 UI: a size the editor asks for goes to the host's ui:resize
// where it offers one, and the editor takes it.
class ResizeFrame final : public Steinberg::FObject, public Steinberg::IPlugFrame {
public:
    explicit ResizeFrame(const LV2UI_Resize* resize) : resize_(resize) {}

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* rect) override {
        if (!view || !rect)
            return Steinberg::kInvalidArgument;
        if (resize_ && resize_->ui_resize(resize_->handle, rect->getWidth(), rect->getHeight()))
            return Steinberg::kResultFalse;
        return Steinberg::kResultOk;
    }

    OBJ_METHODS(ResizeFrame, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IPlugFrame)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    const LV2UI_Resize* resize_;
};

} // namespace trv::lv2
