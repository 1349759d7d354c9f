#pragma once

#include <cstdint>

namespace zel::platform {
class RunLoop;
class ViewService;
struct View;
} // namespace zel::platform

namespace trv::editor {

// The one view service of the process, shared by every attached editor (the window layer's
// state is process-wide). Made at the first acquire and installed as the window layer's
// service; torn down, and uninstalled, at the last release. On Linux it is the X11 service on
// the editors' run loops (SharedViewService.cpp): registered with one loop at a time, always
// one of a live editor, and when the editor whose loop it uses leaves, everything moves to a
// remaining editor's loop, since a host may tear down the loop it gave a closed editor. On
// Windows it is the Win32 service on the host's message loop, and there is no run loop
// (Win32SharedViewService.cpp).
class SharedViewService {
public:
    // Null when the platform needs a run loop and `loop` is null, when another service is
    // installed, or when the service cannot be made (no display).
    static zel::platform::ViewService* acquire(zel::platform::RunLoop* loop);
    // `loop` as given to the matching acquire, still alive.
    static void release(zel::platform::RunLoop* loop);
    // A view for the host's window `parent` (an X11 window id, or an HWND) in the acquired
    // service; null when it is not a window.
    static zel::platform::View* createHostView(std::uintptr_t parent);
    // The platform's window (X11 window id, or HWND) that shows `view`; 0 for none.
    static std::uintptr_t windowOf(const zel::platform::View* view);
};

} // namespace trv::editor
