#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace zel::platform {
class X11ViewService;
}

namespace trv::vst3 {

// The one X11 view service of the process, shared by every attached editor (the window layer's
// state is process-wide). Made at the first acquire on the host's run loop and installed as
// the window layer's service; torn down, and uninstalled, at the last release.
class SharedViewService {
public:
    // Null when another service is installed, or the display cannot be opened. Later editors
    // share the first one's run loop.
    static zel::platform::X11ViewService* acquire(Steinberg::Linux::IRunLoop* loop);
    static void release();
};

} // namespace trv::vst3
