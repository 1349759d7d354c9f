#include "zel/platform/X11ViewService.h"
#include "ContextRecord.h"
#include "ViewTree.h"
#include "X11PopupMenu.h"
#include "zel/platform/RunLoop.h"

#include <cairo-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>

namespace zel::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kDoubleClickMs = 400;
constexpr double kDoubleClickDistance = 4;
constexpr std::uint32_t kXEmbedMapped = 1;
constexpr std::uint32_t kXEmbedEmbeddedNotify = 0;
// Drains the connection for hosts that never report its descriptor.
constexpr std::uint64_t kHousekeepingMs = 50;
// The longest a popup menu's loop sleeps: it also watches its view and retries its grab.
constexpr int kMenuWaitMs = 100;
constexpr int kMenuGrabRetryMs = 10;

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

std::uint16_t extent(double v) {
    return static_cast<std::uint16_t>(std::clamp(std::lround(v), 1L, 32767L));
}

std::int16_t position(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

// Also the run loop's handler for this timer. An invalidated timer leaves the run loop when
// the callback it was stopped in has returned; the record itself lives on until a call from
// outside every callback, since a host may still hold it in the list it is working through.
struct X11Timer final : Timer, TimerHandler {
    class X11Backend* owner = nullptr;
    std::function<void()> action;
    std::chrono::milliseconds interval{1};
    Clock::time_point due; // when the next tick is expected, for a popup menu's loop
    bool dead = false;
    bool registered = false;
    void onTimer() override;
};

// The connection's descriptor and a housekeeping timer are with the run loop while any
// window of the service exists; both only drain the connection.
class X11Backend final : public ViewTree,
                         public X11ViewService,
                         public FileDescriptorHandler,
                         public TimerHandler {
public:
    X11Backend(RunLoop* runLoop, xcb_connection_t* connection, int screenNumber)
        : runLoop_(runLoop), connection_(connection) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen_ = it.data;
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem;
             xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
                 xcb_visualtype_next(&v))
                if (v.data->visual_id == screen_->root_visual)
                    visual_ = v.data;
        keySymbols_ = xcb_key_symbols_alloc(connection_);
        xembedInfo_ = atom("_XEMBED_INFO");
        xembed_ = atom("_XEMBED");
    }

    ~X11Backend() override {
        if (listening_) {
            runLoop_->unregisterTimer(this);
            runLoop_->unregisterFileDescriptor(this);
        }
        for (auto& t : timers_)
            if (t->registered)
                runLoop_->unregisterTimer(t.get());
        for (auto& [view, surface] : surfaces_)
            cairo_surface_destroy(surface);
        if (device_) {
            cairo_device_finish(device_); // before the connection it draws on goes away
            cairo_device_destroy(device_);
        }
        for (auto& [id, window] : windows_)
            delete window;
        xcb_key_symbols_free(keySymbols_);
        xcb_disconnect(connection_);
    }

    // ViewService
    using ViewTree::release;

    View* createView(Rect frame, ViewDelegate* delegate) override {
        collectGarbage();
        View* view = ViewTree::createView(frame, delegate);
        view->xid = xcb_generate_id(connection_);
        const std::uint32_t mask =
            XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
        const std::uint32_t values[] = {
            XCB_BACK_PIXMAP_NONE, 1,
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, view->xid, screen_->root,
                          position(frame.origin.x), position(frame.origin.y),
                          extent(frame.size.width), extent(frame.size.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
        byWindow_[view->xid] = view;
        xcb_flush(connection_);
        updateEventSources();
        return view;
    }

    View* createHostView(std::uint32_t windowId) override {
        collectGarbage();
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, windowId), nullptr);
        if (!geometry)
            return nullptr;
        const Rect frame{
            {0, 0}, {static_cast<double>(geometry->width), static_cast<double>(geometry->height)}};
        std::free(geometry);
        const std::uint32_t topLevel = topLevelOf(windowId);
        View* host = makeHostView(frame, windowFor(topLevel));
        host->xid = windowId;
        hostParents_[windowId] = host;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (windowId != topLevel)
            xcb_change_window_attributes(connection_, windowId, XCB_CW_EVENT_MASK, &structure);
        else {
            const std::uint32_t both = structure | XCB_EVENT_MASK_FOCUS_CHANGE;
            xcb_change_window_attributes(connection_, windowId, XCB_CW_EVENT_MASK, &both);
        }
        xcb_flush(connection_);
        updateEventSources();
        return host;
    }

    void release(View* view) override {
        ViewTree::release(view);
        collectGarbage(); // with the last window, the run loop is left alone
    }

    std::uint32_t windowId(const View* view) const override { return live(view) ? view->xid : 0; }

    void passKeyDown(View* view, const Event& event) override {
        if (!live(view) || !event.platformEvent)
            return;
        View* top = root(view);
        if (!top->isHost)
            return;
        xcb_key_press_event_t key{};
        key.response_type = XCB_KEY_PRESS;
        key.detail = static_cast<xcb_keycode_t>(event.platformEvent & 0xFF);
        key.state = static_cast<std::uint16_t>((event.platformEvent >> 8) & 0xFFFF);
        key.time = static_cast<xcb_timestamp_t>(event.platformEvent >> 32);
        key.root = screen_->root;
        key.event = top->xid;
        key.child = XCB_NONE;
        key.same_screen = 1;
        xcb_send_event(connection_, 0, top->xid, XCB_EVENT_MASK_KEY_PRESS,
                       reinterpret_cast<const char*>(&key));
        xcb_flush(connection_);
    }

    Timer* scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) override {
        collectGarbage();
        auto timer = std::make_unique<X11Timer>();
        timer->owner = this;
        timer->action = std::move(action);
        const double ms = std::isfinite(intervalSeconds) ? intervalSeconds * 1000 : 1;
        const auto interval =
            static_cast<std::uint64_t>(std::clamp(std::llround(ms), 1LL, 1LL << 31));
        timer->interval = std::chrono::milliseconds(interval);
        timer->due = Clock::now() + timer->interval;
        if (!runLoop_->registerTimer(timer.get(), interval))
            return nullptr;
        timer->registered = true;
        timers_.push_back(std::move(timer));
        return timers_.back().get();
    }

    void invalidate(Timer* timer) override {
        for (auto& t : timers_)
            if (t.get() == timer) {
                t->dead = true;
                t->action = nullptr;
            }
        collectGarbage();
    }

    bool popUpMenu(Menu* menu, Point location, View* view, std::int64_t* chosenTag) override {
        if (!menu || menu->items.empty() || !live(view) || !window(view) || menu_)
            return false;
        xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, view->xid, screen_->root, position(location.x),
                                      position(location.y)),
            nullptr);
        if (!where)
            return false;
        const int x = where->dst_x, y = where->dst_y;
        std::free(where);

        ++depth_; // what the menu's loop runs is a callback like any other
        std::int64_t tag = 0;
        bool chosen = false;
        {
            CalloutScope scope(*this); // the loop watches `view` across callbacks
            X11PopupMenu popup(connection_, screen_, visual_, menu->items, x, y);
            keepDevice(popup.surface());
            menu_ = &popup;
            trackMenu(popup, view);
            menu_ = nullptr;
            chosen = popup.chosen(&tag);
        }
        --depth_;
        if (!depth_)
            afterCallbacks();
        if (chosen && chosenTag)
            *chosenTag = tag;
        return chosen;
    }

    void dispatchEvents() override {
        CalloutScope scope(*this);
        ++depth_;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event);
            std::free(event);
        }
        paintDirty();
        xcb_flush(connection_);
        --depth_;
        if (!depth_)
            afterCallbacks();
    }

    void onFileDescriptorReady(int) override { dispatchEvents(); }
    void onTimer() override { dispatchEvents(); } // housekeeping

    void tick(X11Timer* timer) {
        if (timer->dead)
            return;
        timer->due = Clock::now() + timer->interval;
        CalloutScope scope(*this);
        ++depth_;
        dispatchEvents(); // hosts that never signal the descriptor still get events handled
        runTimer(timer);
        --depth_;
        if (!depth_)
            afterCallbacks();
    }

protected:
    void viewAttached(View* view) override {
        View* parent = view->superview;
        xcb_reparent_window(connection_, view->xid, parent->xid, position(view->frame.origin.x),
                            position(view->frame.origin.y));
        if (parent->isHost) {
            const std::uint32_t info[] = {0, kXEmbedMapped};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, view->xid, xembedInfo_,
                                xembedInfo_, 32, 2, info);
        }
        xcb_map_window(connection_, view->xid);
        view->needsDisplay = true;
        xcb_flush(connection_);
    }

    void viewDetached(View* view) override {
        xcb_unmap_window(connection_, view->xid);
        xcb_reparent_window(connection_, view->xid, screen_->root, 0, 0);
        xcb_flush(connection_);
    }

    // Its subviews' windows were taken out of its window before (viewDetached): they stay.
    void viewReleasing(View* view) override {
        if (pressed_ == view)
            pressed_ = nullptr;
        if (auto s = surfaces_.find(view); s != surfaces_.end()) {
            cairo_surface_destroy(s->second);
            surfaces_.erase(s);
        }
        if (view->isHost) {
            hostParents_.erase(view->xid);
            return; // the host's window is not ours to destroy
        }
        byWindow_.erase(view->xid);
        xcb_destroy_window(connection_, view->xid);
        xcb_flush(connection_);
    }

    void frameChanged(View* view) override {
        if (view->isHost)
            return;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(position(view->frame.origin.x)),
                                        static_cast<std::uint32_t>(position(view->frame.origin.y)),
                                        extent(view->frame.size.width),
                                        extent(view->frame.size.height)};
        xcb_configure_window(connection_, view->xid,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        if (auto s = surfaces_.find(view); s != surfaces_.end())
            cairo_xcb_surface_set_size(s->second, extent(view->frame.size.width),
                                       extent(view->frame.size.height));
        view->needsDisplay = true;
        xcb_flush(connection_);
    }

    void displayRequested(View*) override {
        if (!depth_) {
            paintDirty(); // outside a callback nothing else would get to it
            xcb_flush(connection_);
        }
    }

    void focusChanged(Window*, View* view) override {
        if (view)
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, view->xid, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The record of a top-level window, made (with its focus events) on first use.
    Window* windowFor(std::uint32_t topLevel) {
        Window*& window = windows_[topLevel];
        if (!window) {
            window = new Window();
            window->xid = topLevel;
            const std::uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
            xcb_change_window_attributes(connection_, topLevel, XCB_CW_EVENT_MASK, &focus);
        }
        return window;
    }

    // The child of the root that holds `window`.
    std::uint32_t topLevelOf(std::uint32_t window) {
        for (;;) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            if (!tree)
                return window;
            const std::uint32_t parent = tree->parent, rootWindow = tree->root;
            std::free(tree);
            if (parent == rootWindow || parent == XCB_NONE)
                return window;
            window = parent;
        }
    }

    View* viewFor(xcb_window_t window) const {
        auto it = byWindow_.find(window);
        return it == byWindow_.end() || !live(it->second) ? nullptr : it->second;
    }

    Event pointerEvent(EventType type, View* view, std::int16_t x, std::int16_t y,
                       std::uint16_t state) {
        Event e;
        e.type = type;
        e.modifierFlags = modifierFlags(state);
        const Point o = offsetInRoot(view);
        e.locationInWindow = Point{o.x + x, o.y + y};
        return e;
    }

    void handle(xcb_generic_event_t* event) {
        if (menu_ && menuTakes(event))
            return;
        switch (event->response_type & 0x7F) {
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            if (View* v = viewFor(e->window))
                v->needsDisplay = true;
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
            hostLeft(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (auto h = hostParents_.find(e->window); h != hostParents_.end())
                h->second->frame.size =
                    Size{static_cast<double>(e->width), static_cast<double>(e->height)};
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == xembed_ && e->data.data32[1] == kXEmbedEmbeddedNotify &&
                viewFor(e->window)) {
                xcb_map_window(connection_, e->window);
            }
            break;
        }
        default:
            break;
        }
    }

    void buttonPress(xcb_button_press_event_t* e) {
        View* v = viewFor(e->event);
        if (!v || !v->delegate)
            return;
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
        const bool again =
            v == pressed_ && e->time - pressTime_ <= kDoubleClickMs &&
            std::fabs(down.locationInWindow.x - pressAt_.x) <= kDoubleClickDistance &&
            std::fabs(down.locationInWindow.y - pressAt_.y) <= kDoubleClickDistance;
        clicks_ = again ? clicks_ + 1 : 1;
        pressed_ = v;
        pressTime_ = e->time;
        pressAt_ = down.locationInWindow;
        down.clickCount = clicks_;
        v->delegate->mouseDown(down);
    }

    void keyPress(xcb_key_press_event_t* e) {
        const bool repeat = repeats_.press(e->detail, e->time);
        View* v = viewFor(e->event);
        if (!v)
            return;
        if (Window* w = window(v); w && live(w->firstResponder))
            v = w->firstResponder;
        Event key;
        key.type = EventType::keyDown;
        key.modifierFlags = modifierFlags(e->state);
        key.keyCode = keyCodeForKeysym(xcb_key_symbols_get_keysym(keySymbols_, e->detail, 0));
        key.isARepeat = repeat;
        key.platformEvent = e->detail | (static_cast<std::uint64_t>(e->state) << 8) |
                            (static_cast<std::uint64_t>(e->time) << 32);
        if (v->delegate)
            v->delegate->keyDown(key);
        else
            passKeyDown(v, key);
    }

    // The view whose window got the focus becomes its window's first responder, as if
    // makeFirstResponder had been called (without setting the focus again).
    void focusIn(xcb_focus_in_event_t* e) {
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB)
            return;
        // Only the focus window itself; its ancestors hear of it as "virtual" focus.
        if (e->detail != XCB_NOTIFY_DETAIL_ANCESTOR && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            e->detail != XCB_NOTIFY_DETAIL_NONLINEAR)
            return;
        View* v = viewFor(e->event);
        Window* w = v ? window(v) : nullptr;
        if (!w || w->firstResponder == v || !acceptsFirstResponder(w, v))
            return;
        passFirstResponder(w, v);
    }

    void focusOut(xcb_focus_out_event_t* e) {
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB ||
            e->detail == XCB_NOTIFY_DETAIL_POINTER)
            return;
        if (auto w = windows_.find(e->event); w != windows_.end()) {
            if (e->detail != XCB_NOTIFY_DETAIL_INFERIOR) {
                Window* window = w->second;
                post(Notification::windowDidResignKey, window);
                post(Notification::applicationDidResignActive, nullptr);
            }
            return;
        }
        View* v = viewFor(e->event);
        if (!v || e->detail == XCB_NOTIFY_DETAIL_INFERIOR)
            return;
        if (Window* w = window(v); w && w->firstResponder == v) {
            w->firstResponder = nullptr;
            if (v->delegate)
                v->delegate->resignFirstResponder();
        }
    }

    void hostLeft(xcb_window_t window) {
        auto h = hostParents_.find(window);
        if (h == hostParents_.end() || !h->second->hostWindow)
            return;
        View* host = h->second;
        host->hostWindow->firstResponder = nullptr;
        host->hostWindow = nullptr;
        notifyMoved(host);
    }

    // Mapped again, perhaps in another parent: the views are back in the window of the host
    // window's top-level now, and drawn at once (nothing was drawn while it was hidden).
    void hostShown(xcb_window_t id) {
        auto h = hostParents_.find(id);
        if (h == hostParents_.end() || h->second->hostWindow)
            return;
        View* host = h->second;
        host->hostWindow = windowFor(topLevelOf(id));
        std::vector<View*> tree{host};
        for (std::size_t i = 0; i < tree.size(); ++i) {
            tree[i]->needsDisplay = true;
            tree.insert(tree.end(), tree[i]->subviews.begin(), tree[i]->subviews.end());
        }
        notifyMoved(host);
    }

    // A draw may release or move any view: the list is checked as it goes.
    void paintDirty() {
        CalloutScope scope(*this);
        std::vector<View*> order;
        for (const View* v : views_)
            if (v->isHost)
                order.push_back(const_cast<View*>(v));
        for (std::size_t i = 0; i < order.size(); ++i)
            order.insert(order.end(), order[i]->subviews.begin(), order[i]->subviews.end());
        for (View* v : order)
            if (live(v) && v->needsDisplay && !v->isHost && window(v))
                paint(v);
    }

    void paint(View* view) {
        cairo_surface_t*& slot = surfaces_[view];
        const int w = extent(view->frame.size.width), h = extent(view->frame.size.height);
        if (!slot) {
            slot = cairo_xcb_surface_create(connection_, view->xid, visual_, w, h);
            keepDevice(slot);
        }
        // The draw may release the view, and its surface with it.
        cairo_surface_t* surface = cairo_surface_reference(slot);
        cairo_t* cr = cairo_create(surface);
        cairo_push_group(cr); // drawn off screen, shown at once
        Context* context = createContextForCairo(cr, w, h);
        drawView(view, context);
        platform::release(context);
        const bool shown = live(view); // a released view's window is gone
        if (shown) {
            cairo_pop_group_to_source(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        if (shown)
            cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

    // Cairo's device for the connection, finished before the connection closes.
    void keepDevice(cairo_surface_t* surface) {
        if (!device_)
            device_ = cairo_device_reference(cairo_surface_get_device(surface));
    }

    void runTimer(X11Timer* timer) {
        if (!timer->dead && timer->action) {
            auto action = timer->action; // it may invalidate its own timer
            action();
        }
        paintDirty();
        xcb_flush(connection_);
    }

    // Once the outermost callback has returned: invalidated timers leave the run loop, and
    // so do the connection's handlers when the last window is gone.
    void afterCallbacks() {
        for (auto& t : timers_)
            if (t->dead && t->registered) {
                runLoop_->unregisterTimer(t.get());
                t->registered = false;
            }
        updateEventSources();
    }

    // From outside every callback: nothing holds an invalidated timer any more.
    void collectGarbage() {
        if (depth_)
            return;
        afterCallbacks();
        timers_.erase(
            std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
            timers_.end());
    }

    void updateEventSources() {
        const bool wanted = !views_.empty();
        if (wanted == listening_ || (!wanted && depth_))
            return;
        if (wanted) {
            runLoop_->registerFileDescriptor(this, xcb_get_file_descriptor(connection_));
            runLoop_->registerTimer(this, kHousekeepingMs);
        } else {
            runLoop_->unregisterTimer(this);
            runLoop_->unregisterFileDescriptor(this);
        }
        listening_ = wanted;
    }

    // While a popup menu is open, its window's events and all pointer and key input are
    // the menu's; everything else is handled as usual.
    bool menuTakes(xcb_generic_event_t* event) {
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
            popup.keyPressed(xcb_key_symbols_get_keysym(keySymbols_, e->detail, 0));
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
    void trackMenu(X11PopupMenu& popup, View* view) {
        const int fd = xcb_get_file_descriptor(connection_);
        while (!popup.isFinished()) {
            if (xcb_connection_has_error(connection_) || !live(view) || !window(view)) {
                popup.dismiss();
                popup.buttonsUp();
                break;
            }
            if (!popup.isOpen() && !buttonHeld())
                popup.buttonsUp(); // the release came and went before we saw it
            if (popup.isOpen() && !popup.grabbed())
                popup.grab();
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                handle(event);
                std::free(event);
            }
            if (popup.isFinished())
                break;
            runDueTimers();
            paintDirty();
            popup.paint();
            xcb_flush(connection_);
            if (popup.isFinished())
                break;
            // Replies read meanwhile may have queued events that poll() cannot see.
            if (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
                handle(event);
                std::free(event);
                continue;
            }
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, menuWait(popup));
        }
    }

    bool buttonHeld() {
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
            connection_, xcb_query_pointer(connection_, screen_->root), nullptr);
        const bool held = pointer && (pointer->mask &
                                      (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3));
        std::free(pointer);
        return held;
    }

    void runDueTimers() {
        const Clock::time_point now = Clock::now();
        std::vector<X11Timer*> due;
        for (auto& t : timers_)
            if (!t->dead && t->due <= now)
                due.push_back(t.get());
        for (X11Timer* t : due) {
            t->due = now + t->interval;
            runTimer(t); // records are not freed while a callback runs
        }
    }

    // Milliseconds until the next timer falls due, within the loop's limits.
    int menuWait(const X11PopupMenu& popup) const {
        const Clock::time_point now = Clock::now();
        auto wait = std::chrono::milliseconds(popup.grabbed() ? kMenuWaitMs : kMenuGrabRetryMs);
        for (const auto& t : timers_)
            if (!t->dead)
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(t->due - now));
        return static_cast<int>(std::max<long long>(wait.count(), 0));
    }

    RunLoop* runLoop_;
    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_visualtype_t* visual_ = nullptr;
    xcb_key_symbols_t* keySymbols_ = nullptr;
    cairo_device_t* device_ = nullptr;
    xcb_atom_t xembedInfo_ = XCB_ATOM_NONE;
    xcb_atom_t xembed_ = XCB_ATOM_NONE;
    std::map<std::uint32_t, View*> byWindow_;
    std::map<std::uint32_t, View*> hostParents_;
    std::map<std::uint32_t, Window*> windows_;
    std::map<View*, cairo_surface_t*> surfaces_;
    std::vector<std::unique_ptr<X11Timer>> timers_;
    KeyRepeatDetector repeats_;
    View* pressed_ = nullptr;
    xcb_timestamp_t pressTime_ = 0;
    Point pressAt_;
    int clicks_ = 0;
    int depth_ = 0;
    bool listening_ = false;
    X11PopupMenu* menu_ = nullptr;
};

void X11Timer::onTimer() {
    owner->tick(this);
}

std::unique_ptr<X11ViewService> X11ViewService::create(RunLoop* runLoop, const char* displayName) {
    if (!runLoop)
        return nullptr;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11Backend>(runLoop, connection, screen);
}

} // namespace zel::platform
