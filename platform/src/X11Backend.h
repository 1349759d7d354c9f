#pragma once

#include "KeyTranslation.h"
#include "ViewTree.h"
#include "X11BackBuffer.h"
#include "X11Connection.h"
#include "zel/platform/RunLoop.h"
#include "zel/platform/X11ViewService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zel::platform {

class X11Backend;
class X11PopupMenu;

// Also the run loop's handler for this timer. An invalidated timer leaves the run loop when
// the callouts it was stopped in have ended; the record itself lives on until a call from
// outside every callout, since a host may still hold it in the list it is working through.
struct X11Timer final : Timer, TimerHandler {
    using Clock = std::chrono::steady_clock;
    X11Backend* owner = nullptr;
    std::function<void()> action;
    std::chrono::milliseconds interval{1};
    Clock::time_point due; // when the next tick is expected, for a popup menu's loop
    bool dead = false;
    bool registered = false;
    void onTimer() override;
};

// The X11 view service: one class whose parts are defined by concern,
//   X11ViewService.cpp  X windows for views and host windows, the end of every callout
//   X11Events.cpp       the connection's events turned into the delegates' calls
//   X11Painting.cpp     drawing the views that need display, sent through their back buffers
//   X11Timers.cpp       repeating timers on the host's run loop
//   X11MenuLoop.cpp     a popup menu's modal loop on the connection
// The connection's descriptor and a housekeeping timer are with the run loop while any
// view of the service exists; both only drain the connection.
class X11Backend final : public ViewTree,
                         public X11ViewService,
                         public FileDescriptorHandler,
                         public TimerHandler {
public:
    X11Backend(RunLoop* runLoop, std::unique_ptr<X11Connection> connection);
    ~X11Backend() override;

    using ViewTree::release;
    View* createView(Rect frame, ViewDelegate* delegate) override;
    View* createHostView(std::uint32_t windowId) override;
    void release(View* view) override;
    std::uint32_t windowId(const View* view) const override;
    void passKeyDown(View* view, const Event& event) override;
    Timer* scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) override;
    void invalidate(Timer* timer) override;
    bool popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) override;
    void dispatchEvents() override;

    void onFileDescriptorReady(int) override { dispatchEvents(); }
    void onTimer() override { dispatchEvents(); } // housekeeping
    void tick(X11Timer* timer);

protected:
    void viewAttached(View* view) override;
    void viewDetached(View* view) override;
    void viewReleasing(View* view) override;
    void frameChanged(View* view) override;
    // A view's window asks to keep its size: an embedding toolkit that reads the hints (suil's
    // wrappers do) centres it in a larger slot instead of stretching it past what is painted.
    void publishSizeHints(View* view);
    void displayRequested(View* view) override;
    void focusChanged(Window* window, View* view) override;
    void calloutsEnded() override;

private:
    // Views and windows
    xcb_window_t xidOf(const View* view) const;
    View* viewFor(xcb_window_t window) const;
    Window* windowFor(xcb_window_t topLevel);
    void updateEventSources();

    // Events
    void handlePendingEvents();
    void handle(xcb_generic_event_t* event);
    Event pointerEvent(EventType type, View* view, std::int16_t x, std::int16_t y,
                       std::uint16_t state) const;
    void buttonPress(xcb_button_press_event_t* e);
    void keyPress(xcb_key_press_event_t* e);
    void focusIn(xcb_focus_in_event_t* e);
    void focusOut(xcb_focus_out_event_t* e);
    void hostLeft(xcb_window_t window);
    void hostShown(xcb_window_t window);

    // Painting
    void paintDirty();
    void paint(View* view);
    void paintThroughCairo(View* view, int width, int height);
    // The server's copy of the view's window may be gone: drawn and sent whole.
    void redrawWhole(View* view);

    // Timers
    void runTimer(X11Timer* timer);
    void runDueTimers();
    void unregisterInvalidatedTimers();
    void collectGarbage();

    // The menu loop
    bool menuTakes(xcb_generic_event_t* event);
    void trackMenu(X11PopupMenu& popup, View* view);
    int menuWait(const X11PopupMenu& popup) const;

    RunLoop* runLoop_;
    std::unique_ptr<X11Connection> x_;
    std::map<const View*, xcb_window_t> xids_;
    std::map<xcb_window_t, View*> byWindow_;
    std::map<xcb_window_t, View*> hostParents_;
    std::map<xcb_window_t, Window*> windows_; // by top-level window
    std::map<const View*, std::unique_ptr<X11BackBuffer>> backBuffers_;
    std::vector<std::unique_ptr<X11Timer>> timers_;
    KeyRepeatDetector repeats_;
    xcb_timestamp_t pressTime_ = 0;
    Point pressAt_;
    int clicks_ = 0;
    bool listening_ = false;
    // A view asked for display inside a callout: drawn when the callouts have ended.
    bool displayPending_ = false;
    X11PopupMenu* menu_ = nullptr;
};

// Sizes and positions clamped to what the protocol carries.
inline std::uint16_t xExtent(double v) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(v), 1L, 32767L));
}

inline std::int16_t xPosition(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace zel::platform
