#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace trv::vst3 {

class Component;

// The plug-in's editor view for `component` (reference count 1, owned by the caller, holding
// one reference to the component); null for a null component. Hosts embed it as
// "X11EmbedWindowID"; the view's IEditorHeadless draws it without a display.
Steinberg::IPlugView* createEditor(Component* component);

} // namespace trv::vst3
