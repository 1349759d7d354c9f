#include "X11Backend.h"
#include "X11PopupMenu.h"

#include <cstdlib>
#include <poll.h>

namespace zel::platform {

namespace {

// The longest the loop sleeps: it also watches its view and retries its grab.
constexpr int kMenuWaitMs = 100;
constexpr int kMenuGrabRetryMs = 10;

} // namespace

bool X11Backend::popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) {
    if (!menu || menu->items.empty() || !live(view) || !window(view) || menu_)
        return false;
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        x_->get(),
        xcb_translate_coordinates(x_->get(), xWindows_.idOf(view), x_->root(),
                                  xPosition(location.x), xPosition(location.y)),
        nullptr);
    if (!where)
        return false;
    const int x = where->dst_x, y = where->dst_y;
    std::free(where);

    std::int64_t tag = 0;
    bool chosen = false;
    {
        // What the loop runs is a callout like any other, and it watches `view` across them.
        CalloutScope scope(*this);
        X11PopupMenu popup(x_->get(), x_->screen(), x_->visual(), menu->items, x, y);
        x_->keepDevice(popup.surface());
        menu_ = &popup;
        trackMenu(popup, view);
        menu_ = nullptr;
        chosen = popup.chosen(&tag);
    }
    if (chosen && chosenTag)
        *chosenTag = tag;
    return chosen;
}

// While a popup menu is open, its window's events and all pointer and key input are
// the menu's; everything else is handled as usual.
bool X11Backend::menuTakes(xcb_generic_event_t* event) {
    X11PopupMenu& popup = *menu_;
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE:
        if (reinterpret_cast<xcb_expose_event_t*>(event)->window != popup.window())
            return false;
        popup.exposed();
        return true;
    case XCB_BUTTON_PRESS: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
        if (e->event == popup.window())
            popup.buttonPressed(e->event_x, e->event_y, e->detail);
        else if (e->detail <= 3)
            popup.dismiss(); // one of our views, clicked before the grab took hold
        return true;
    }
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
        if (e->event == popup.window())
            popup.buttonReleased(e->event_x, e->event_y, e->detail);
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        if (e->event == popup.window())
            popup.pointerMoved(e->event_x, e->event_y);
        return true;
    }
    case XCB_KEY_PRESS: {
        auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
        repeats_.press(e->detail, e->time);
        popup.keyPressed(x_->keysym(e->detail));
        return true;
    }
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_release_event_t*>(event);
        repeats_.release(e->detail, e->time);
        return true;
    }
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
        // Both events have `window` at the same place.
        auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (e->window != popup.window())
            return false;
        popup.dismiss();
        return true;
    }
    default:
        return false;
    }
}

// The menu's modal loop on our own connection: the host's run loop is blocked
// meanwhile, so the loop also runs the timers that fall due and paints the views.
void X11Backend::trackMenu(X11PopupMenu& popup, View* view) {
    const int fd = x_->fileDescriptor();
    while (!popup.isFinished()) {
        if (x_->broken() || !live(view) || !window(view)) {
            popup.dismiss();
            popup.buttonsUp();
            break;
        }
        if (!popup.isOpen() && !x_->buttonHeld())
            popup.buttonsUp(); // the release came and went before we saw it
        if (popup.isOpen() && !popup.grabbed())
            popup.grab();
        handlePendingEvents();
        if (popup.isFinished())
            break;
        runDueTimers();
        paintDirty();
        popup.paint();
        x_->flush();
        if (popup.isFinished())
            break;
        // Replies read meanwhile may have queued events that poll() cannot see.
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(x_->get())) {
            handle(event);
            std::free(event);
            continue;
        }
        pollfd readable{fd, POLLIN, 0};
        poll(&readable, 1, menuWait(popup));
    }
}

// Milliseconds until the next timer falls due, within the loop's limits.
int X11Backend::menuWait(const X11PopupMenu& popup) const {
    return static_cast<int>(
        timers_
            .untilNext(std::chrono::milliseconds(popup.grabbed() ? kMenuWaitMs : kMenuGrabRetryMs))
            .count());
}

} // namespace zel::platform
