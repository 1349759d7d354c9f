#pragma once

#include "zel/platform/ViewService.h"

#include <cstdint>
#include <memory>

namespace zel::platform {

class RunLoop;

// Views as X11 child windows inside a host's window, with events and timers through the
// host's run loop. The connection lives as long as the service; its descriptor and a
// housekeeping timer that drains it are with the run loop while any view exists. Popup
// menus run a loop of their own on the connection, which also runs the service's timers.
class X11ViewService : public virtual ViewService {
public:
    // Null without a run loop or when the display cannot be opened (null name: $DISPLAY).
    static std::unique_ptr<X11ViewService> create(RunLoop* runLoop,
                                                  const char* displayName = nullptr);

    // A view for the host's X11 window; its size is the window's.
    virtual View* createHostView(std::uint32_t windowId) = 0;
    // The X11 window that shows a view (for tests and embedding).
    virtual std::uint32_t windowId(const View* view) const = 0;
    // Handles every event the connection holds, then draws what needs display. Also done
    // whenever the run loop signals the connection or ticks a timer.
    virtual void dispatchEvents() = 0;
};

} // namespace zel::platform
