// The view factory of a build without the editor (Windows, for now): there is no view, so
// createView answers null and hosts show their own controls for the parameters.
#include "PlugView.h"

namespace trv::vst3 {

Steinberg::IPlugView* createEditor(Component* /*component*/) {
    return nullptr;
}

} // namespace trv::vst3
