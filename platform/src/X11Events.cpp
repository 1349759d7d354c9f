/*
 * Drains the connection's queue and turns each event into delegate calls, focus changes or updates
 * of the host views. An event's window id finds its view, and an open popup menu gets the first
 * look at it. Painting waits until the queue is empty, so several events that touch one view lead
 * to one drawing pass. The last press and the key view are kept between events, to count clicks
 * and to follow the focus.
 */
#include "X11Backend.h"

#include <cmath>
#include <cstdlib>

namespace zel::platform {

namespace {

constexpr unsigned kDoubleClickMs = 400;
constexpr double kDoubleClickDistance = 4;
// The opcode, in the second data word of an _XEMBED message, that tells a window it has been
// embedded.
constexpr std::uint32_t kXEmbedEmbeddedNotify = 0;

// Shift is 1, Control 4, so a state of 5 gives both flags. Lock keys and the pointer button bits
// in the same state are dropped.
std::uint64_t modifierFlags(std::uint16_t state) {
    std::uint64_t flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= kShiftKeyMask;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= kControlKeyMask;
    if (state & XCB_MOD_MASK_1)
        flags |= kAlternateKeyMask;
    if (state & XCB_MOD_MASK_4)
        flags |= kCommandKeyMask;
    return flags;
}

} // namespace

void X11Backend::dispatchEvents() {
    // The scope covers painting too, since drawing also calls delegates.
    CalloutScope scope(*this);
    handlePendingEvents();
    paintDirty();
    // Requests wait in xcb's buffer until flushed; without this the drawing might not show until
    // some later request.
    x_->flush();
}

void X11Backend::handlePendingEvents() {
    // Polling does not block: null ends the loop when nothing is waiting or the connection has
    // failed. The events are allocated by xcb and freed here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
        handle(event);
        std::free(event);
    }
}

void X11Backend::passKeyDown(View* view, const Event& event) {
    // A platformEvent of zero carries no X key press to rebuild, so there is nothing to pass on. A
    // real one is never zero, as X keycodes start at 8.
    if (!live(view) || !event.platformEvent)
        return;
    View* top = root(view);
    if (!top->isHost)
        return;
    // Unpacks what keyPress packed, so the host gets the original keycode, modifiers and time,
    // addressed to the host view's window.
    xcb_key_press_event_t key{};
    key.response_type = XCB_KEY_PRESS;
    key.detail = static_cast<xcb_keycode_t>(event.platformEvent & 0xFF);
    key.state = static_cast<std::uint16_t>((event.platformEvent >> 8) & 0xFFFF);
    key.time = static_cast<xcb_timestamp_t>(event.platformEvent >> 32);
    key.root = x_->root();
    key.event = xWindows_.idOf(top);
    key.child = XCB_NONE;
    key.same_screen = 1;
    xcb_send_event(x_->get(), 0, key.event, XCB_EVENT_MASK_KEY_PRESS,
                   reinterpret_cast<const char*>(&key));
    x_->flush();
}

Event X11Backend::pointerEvent(EventType type, View* view, std::int16_t x, std::int16_t y,
                               std::uint16_t state) const {
    Event e;
    e.type = type;
    e.modifierFlags = modifierFlags(state);
    // Event coordinates are relative to the view's own window; adding its offset makes them
    // relative to the root view. With an offset of (10, 20), a press at (5, 3) becomes (15, 23).
    const Point o = offsetInRoot(view);
    e.locationInWindow = Point{o.x + x, o.y + y};
    return e;
}

void X11Backend::handle(xcb_generic_event_t* event) {
    if (menu_ && menuTakes(event))
        return;
    // The top bit marks events sent by another client with SendEvent; masking it lets both kinds
    // take the same path, so 161 is read as client message 33. Errors arrive here as type 0 and
    // fall through to the default.
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
        if (View* v = viewFor(e->window))
            redrawWhole(v);
        break;
    }
    case XCB_BUTTON_PRESS:
        buttonPress(reinterpret_cast<xcb_button_press_event_t*>(event));
        break;
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
        View* v = viewFor(e->event);
        if (e->detail == 1 && v && v->delegate)
            v->delegate->mouseUp(
                pointerEvent(EventType::mouseUp, v, e->event_x, e->event_y, e->state));
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        View* v = viewFor(e->event);
        // Motion without the first button held is ignored: delegates hear of drags, not of
        // hovering.
        if ((e->state & XCB_BUTTON_MASK_1) && v && v->delegate)
            v->delegate->mouseDragged(
                pointerEvent(EventType::mouseDragged, v, e->event_x, e->event_y, e->state));
        break;
    }
    case XCB_KEY_PRESS:
        keyPress(reinterpret_cast<xcb_key_press_event_t*>(event));
        break;
    case XCB_KEY_RELEASE: {
        auto* e = reinterpret_cast<xcb_key_release_event_t*>(event);
        // X reports a held key as pairs of release and press, so the detector needs the releases
        // as well, though no delegate is told of them.
        repeats_.release(e->detail, e->time);
        break;
    }
    case XCB_FOCUS_IN:
        focusIn(reinterpret_cast<xcb_focus_in_event_t*>(event));
        break;
    case XCB_FOCUS_OUT:
        focusOut(reinterpret_cast<xcb_focus_out_event_t*>(event));
        break;
    case XCB_UNMAP_NOTIFY:
        hostLeft(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
        break;
    case XCB_MAP_NOTIFY:
        hostShown(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
        break;
    case XCB_DESTROY_NOTIFY:
        hostLeft(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
    case XCB_REPARENT_NOTIFY:
        // Reparenting a mapped window unmaps it first and maps it again afterwards, so the map
        // event that follows brings the host back through hostShown.
        hostLeft(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
        break;
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        // Only host views follow their window's size from here; the frame's origin is left alone.
        if (View* host = xWindows_.hostOf(e->window))
            host->frame.size = Size{static_cast<double>(e->width), static_cast<double>(e->height)};
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (e->type == x_->xembed() && e->data.data32[1] == kXEmbedEmbeddedNotify &&
            viewFor(e->window)) {
            xcb_map_window(x_->get(), e->window);
        }
        break;
    }
    default:
        break;
    }
}

void X11Backend::buttonPress(xcb_button_press_event_t* e) {
    View* v = viewFor(e->event);
    if (!v || !v->delegate)
        return;
    // X delivers each wheel notch as a press of button 4 (up, +1) or 5 (down, -1). Their releases
    // are dropped in handle, which looks only at button 1.
    if (e->detail == 4 || e->detail == 5) {
        Event wheel = pointerEvent(EventType::scrollWheel, v, e->event_x, e->event_y, e->state);
        wheel.scrollingDeltaY = e->detail == 4 ? 1.0 : -1.0;
        wheel.hasPreciseScrollingDeltas = false;
        v->delegate->scrollWheel(wheel);
        return;
    }
    if (e->detail != 1)
        return;
    Event down = pointerEvent(EventType::mouseDown, v, e->event_x, e->event_y, e->state);
    // Each press is measured from the one before, not from the first: presses at 1000, 1300 and
    // 1600 ms count 1, 2, 3, and one at 2100 starts again at 1. The unsigned difference stays
    // right when the server's 32-bit clock wraps.
    const bool again = v == pressed_ && e->time - pressTime_ <= kDoubleClickMs &&
                       std::fabs(down.locationInWindow.x - pressAt_.x) <= kDoubleClickDistance &&
                       std::fabs(down.locationInWindow.y - pressAt_.y) <= kDoubleClickDistance;
    clicks_ = again ? clicks_ + 1 : 1;
    // Recorded before the delegate is called, because mouseDown may open a menu whose loop handles
    // further events.
    pressed_ = v;
    pressTime_ = e->time;
    pressAt_ = down.locationInWindow;
    down.clickCount = clicks_;
    v->delegate->mouseDown(down);
}

void X11Backend::keyPress(xcb_key_press_event_t* e) {
    // Asked before the view is looked up, so the detector also sees presses that reach no view.
    const bool repeat = repeats_.press(e->detail, e->time);
    View* v = viewFor(e->event);
    if (!v)
        return;
    // The first responder gets the key even when the event came to another view's window in the
    // same top-level.
    if (Window* w = window(v); w && live(w->firstResponder))
        v = w->firstResponder;
    Event key;
    key.type = EventType::keyDown;
    key.modifierFlags = modifierFlags(e->state);
    key.keyCode = keyCodeForKeysym(x_->keysym(e->detail));
    key.isARepeat = repeat;
    // Keycode in bits 0 to 7, modifier state in 8 to 23, time in the upper 32. Keycode 38 with
    // Control (4) gives 0x426 in the low part.
    key.platformEvent = e->detail | (static_cast<std::uint64_t>(e->state) << 8) |
                        (static_cast<std::uint64_t>(e->time) << 32);
    if (v->delegate)
        v->delegate->keyDown(key);
    else
        passKeyDown(v, key);
}

// The view whose window got the focus becomes its window's first responder, as if
// makeFirstResponder had been called (without setting the focus again).
void X11Backend::focusIn(xcb_focus_in_event_t* e) {
    // A keyboard grab sends focus events although the focus itself has not moved.
    if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB)
        return;
    // Only the focus window itself; its ancestors hear of it as "virtual" focus.
    if (e->detail != XCB_NOTIFY_DETAIL_ANCESTOR && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
        e->detail != XCB_NOTIFY_DETAIL_NONLINEAR)
        return;
    View* v = viewFor(e->event);
    if (v)
        takeKeys(v);
    Window* w = v ? window(v) : nullptr;
    // Keys are taken above even if the view refuses to be first responder; one that already is
    // first responder is not told again.
    if (!w || w->firstResponder == v || !acceptsFirstResponder(w, v))
        return;
    passFirstResponder(w, v);
}

void X11Backend::focusOut(xcb_focus_out_event_t* e) {
    if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB ||
        e->detail == XCB_NOTIFY_DETAIL_POINTER)
        return;
    if (Window* window = xWindows_.topLevelWindow(e->event)) {
        // Inferior means the focus went to a window inside this one, so the top-level is still the
        // key window.
        if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
            post(Notification::windowDidResignKey, window);
            post(Notification::applicationDidResignActive, nullptr);
        }
        return;
    }
    View* v = viewFor(e->event);
    if (!v || e->detail == XCB_NOTIFY_DETAIL_INFERIOR)
        return;
    if (v == keyView_)
        takeKeys(nullptr);
    if (Window* w = window(v); w && w->firstResponder == v) {
        // Cleared before the call, so a delegate that looks at the window or changes its responder
        // finds this view already out.
        w->firstResponder = nullptr;
        if (v->delegate)
            v->delegate->resignFirstResponder();
    }
}

// One move of a host can bring both an unmap and a reparent event, so leaveWindow may run twice
// for it. Windows that are no host's are ignored.
void X11Backend::hostLeft(xcb_window_t window) {
    if (View* host = xWindows_.hostOf(window))
        leaveWindow(host);
}

// Mapped again, perhaps in another parent: the views are back in the window of the host
// window's top-level now, and drawn at once (nothing was drawn while it was hidden).
void X11Backend::hostShown(xcb_window_t id) {
    View* host = xWindows_.hostOf(id);
    // A host that already has its window did not leave it, so nothing needs drawing or announcing.
    if (!host || host->hostWindow)
        return;
    host->hostWindow = windowFor(x_->topLevelOf(id));
    std::vector<View*> tree{host};
    // Walks the tree level by level, parents before their subviews. The list grows inside the
    // loop, so it is indexed: iterators would not survive the insert.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        redrawWhole(tree[i]);
        tree.insert(tree.end(), tree[i]->subviews.begin(), tree[i]->subviews.end());
    }
    notifyMoved(host);
}

} // namespace zel::platform
