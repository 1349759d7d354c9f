#pragma once

#include "zel/platform/ViewService.h"

#include <memory>

namespace zel::platform {

// Views as child windows of a host's window, their events from the windows' messages, timers
// on a window of the service's own. The host's message loop runs everything: a Windows host
// gives no run loop. Popup menus run a message loop of their own, in which the service's timers
// keep firing.
class Win32ViewService : public virtual ViewService {
public:
    // Null when the module's window class or the service's own window cannot be made.
    static std::unique_ptr<Win32ViewService> create();

    // A view for the host's window (an HWND); its size is the window's client area's. Null
    // when `hwnd` is not a window.
    virtual View* createHostView(void* hwnd) = 0;
    // The window (an HWND) that shows a view, for tests and embedding; null for none.
    virtual void* windowHandle(const View* view) const = 0;
};

} // namespace zel::platform
