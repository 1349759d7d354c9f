#pragma once

#include "KeyTranslation.h"
#include "ViewTree.h"
#include "X11Connection.h"
#include "X11Painter.h"
#include "X11Timers.h"
#include "X11Windows.h"
#include "zel/platform/RunLoop.h"
#include "zel/platform/X11ViewService.h"

#include <memory>

namespace zel::platform {

class X11PopupMenu;

// The X11 view service: the view tree with its X windows (X11Windows), how they are painted
// (X11Painter) and its timers (X11Timers), driven by the connection's events. Its parts by
// concern:
//   X11ViewService.cpp  views and host views on their windows, the end of every callout
//   X11Events.cpp       the connection's events turned into the delegates' calls
//   X11Painting.cpp     drawing the views that need display, in the tree's order
//   X11Ticks.cpp        the timers' ticks on the host's run loop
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

protected:
    void viewAttached(View* view) override;
    void viewDetached(View* view) override;
    void viewReleasing(View* view) override;
    void frameChanged(View* view) override;
    void displayRequested(View* view) override;
    void focusChanged(Window* window, View* view) override;
    void calloutsEnded() override;

private:
    // Views and windows
    View* viewFor(xcb_window_t window) const;
    Window* windowFor(xcb_window_t topLevel);
    // Key events go to `view`'s window (null: on to the host's windows) from now on.
    void takeKeys(View* view);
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
    // The server's copy of the view's window may be gone: drawn and sent whole.
    void redrawWhole(View* view);

    // Timers
    void tick(X11Timer& timer);
    void runTimer(X11Timer* timer);
    void runDueTimers();
    void collectGarbage();

    // The menu loop
    bool menuTakes(xcb_generic_event_t* event);
    void trackMenu(X11PopupMenu& popup, View* view);
    int menuWait(const X11PopupMenu& popup) const;

    RunLoop* runLoop_;
    std::unique_ptr<X11Connection> x_;
    X11Windows xWindows_{*x_};
    X11Painter painter_{*x_};
    X11Timers timers_;
    KeyRepeatDetector repeats_;
    // The one view whose window takes key events: the one whose window has the focus.
    View* keyView_ = nullptr;
    // Where the focus was before the service took it, to give it back.
    xcb_window_t focusBefore_ = XCB_NONE;
    // The last press, for counting clicks.
    xcb_timestamp_t pressTime_ = 0;
    Point pressAt_;
    int clicks_ = 0;
    bool listening_ = false;
    // A view asked for display inside a callout: drawn when the callouts have ended.
    bool displayPending_ = false;
    X11PopupMenu* menu_ = nullptr;
};

} // namespace zel::platform
