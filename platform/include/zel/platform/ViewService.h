#pragma once

#include "zel/platform/Event.h"
#include "zel/platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace zel::platform {

struct Context;
struct View;   // a rectangle of a window that draws and takes events
struct Window; // the platform's top-level window that holds views

// What a view does with its draws and events; the view service calls these on the main
// thread. A view's coordinates are flipped: origin at the top-left, y growing downwards.
class ViewDelegate {
public:
    virtual ~ViewDelegate() = default;
    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    // The service's currentContext() is `context` for the duration of the call.
    virtual void draw(Context* context) { (void)context; }
    // Whether every draw covers the whole frame with opaque pixels: then what the view showed
    // before is not cleared first, and whatever a draw leaves undrawn shows what was there.
    virtual bool isOpaque() { return false; }
    virtual void mouseDown(const Event& event) { (void)event; }
    virtual void mouseDragged(const Event& event) { (void)event; }
    virtual void mouseUp(const Event& event) { (void)event; }
    virtual void scrollWheel(const Event& event) { (void)event; }
    virtual void keyDown(const Event& event) { (void)event; }
    // After the view (or a view above it) was put into a window or taken out of one.
    virtual void movedToWindow() {}
};

enum class Notification { windowDidResignKey, applicationDidResignActive };

struct ObserverToken;
struct Timer;
struct Menu;

// The view service: one interface, a headless and an X11 backend. Everything happens on
// the main thread; callbacks may release views, timers and observers, their own included.
class ViewService {
public:
    virtual ~ViewService() = default;

    // Whether the calling thread is the one that made the service: the host's UI thread,
    // which is not always the process's first thread.
    virtual bool isMainThread() const;

    // A view with a frame in its future superview's coordinates. The delegate is not owned
    // and must outlive the view or be detached by releasing the view.
    virtual View* createView(Rect frame, ViewDelegate* delegate) = 0;
    // Takes the view out of its superview (its subviews stay, without a superview) and frees it.
    virtual void release(View* view) = 0;
    // Whether `object` is a live view of this service (a host view included).
    virtual bool isView(const void* object) const = 0;

    // Later subviews are in front of earlier ones.
    virtual void addSubview(View* parent, View* child) = 0;
    virtual void removeFromSuperview(View* view) = 0;
    virtual View* superview(const View* view) const = 0;
    // The window holding the view, or null.
    virtual Window* window(const View* view) const = 0;

    virtual Rect bounds(const View* view) const = 0;
    virtual Rect frame(const View* view) const = 0;
    virtual void setFrame(View* view, Rect frame) = 0;
    // A draw follows later, when the backend gets to it.
    virtual void setNeedsDisplay(View* view) = 0;

    // From the event's window coordinates to the view's.
    virtual Point convertFromWindow(const View* view, Point point) const = 0;
    // Between two views of one tree; a null view stands for window coordinates.
    virtual Point convertPoint(Point point, const View* from, const View* to) const = 0;

    // Null resigns the current first responder. False when a view refused.
    virtual bool makeFirstResponder(Window* window, View* view) = 0;
    virtual View* firstResponder(const Window* window) const = 0;
    // The platform's handling of a key the view does not use: on to the next responder.
    virtual void passKeyDown(View* view, const Event& event) = 0;

    // The context of the draw in progress, or null outside a draw.
    virtual Context* currentContext() const = 0;

    // `object` null: the notification from any window.
    virtual ObserverToken* addObserver(Notification name, const Window* object,
                                       std::function<void()> block) = 0;
    virtual void removeObserver(ObserverToken* token) = 0;

    // Repeating; the interval is at least one millisecond.
    virtual Timer* scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) = 0;
    // Stops the timer and frees it.
    virtual void invalidate(Timer* timer) = 0;

    virtual Menu* createMenu() = 0;
    virtual void addMenuItem(Menu* menu, const std::u16string& title, std::int64_t tag,
                             bool checked) = 0;
    // Modal: returns once the menu has closed; true with the chosen item's tag, false when
    // the menu was dismissed. `location` is in `view`'s coordinates.
    virtual bool popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) = 0;
    virtual void release(Menu* menu) = 0;

private:
    std::thread::id maker_ = std::this_thread::get_id();
};

} // namespace zel::platform
