#pragma once

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace trv::vst3 {

// The X11 window an attached editor shows itself in, for plug-in formats whose hosts ask the
// plug-in for its window (an LV2 X11 UI reports it as its widget); found with queryInterface
// on the editor's view.
class IEditorWindow : public Steinberg::FUnknown {
public:
    // The child of the host's window that the editor made; 0 while not attached to one.
    virtual std::uint32_t PLUGIN_API x11Window() = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorWindow, 0x5A454C45, 0x4457494E, 0xB41C0E9D, 0x6A2F3317)

} // namespace trv::vst3
