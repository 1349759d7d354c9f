#pragma once

#include "pluginterfaces/base/funknown.h"

namespace trv::vst3 {

// The editor's own interface for drawing without a display, for tests and offline pictures;
// found with queryInterface on the editor's view, never asked for by hosts.
class IEditorHeadless : public Steinberg::FUnknown {
public:
    // Attaches as attached() does, to a view of the window layer's installed view service.
    virtual Steinberg::tresult PLUGIN_API attachToView(void* view) = 0;
    // Draws the detached editor at its current size into a PNG file, through a headless view
    // service of its own. kResultFalse while the editor is attached or another view service
    // is installed, or when the file cannot be written.
    virtual Steinberg::tresult PLUGIN_API writePng(const char* path) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorHeadless, 0x5A454C45, 0x44484C53, 0x9A3E71C2, 0x4D0B58E7)

} // namespace trv::vst3
