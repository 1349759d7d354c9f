#include "X11Backend.h"
#include "X11SizeHints.h"

#include <cairo-xcb.h>

#include <cstdlib>

namespace zel::platform {

namespace {

constexpr std::uint32_t kXEmbedMapped = 1;
// Drains the connection for hosts that never report its descriptor.
constexpr std::uint64_t kHousekeepingMs = 50;

} // namespace

std::unique_ptr<X11ViewService> X11ViewService::create(RunLoop* runLoop, const char* displayName) {
    if (!runLoop)
        return nullptr;
    std::unique_ptr<X11Connection> connection = X11Connection::open(displayName);
    if (!connection)
        return nullptr;
    return std::make_unique<X11Backend>(runLoop, std::move(connection));
}

X11Backend::X11Backend(RunLoop* runLoop, std::unique_ptr<X11Connection> connection)
    : runLoop_(runLoop), x_(std::move(connection)) {}

X11Backend::~X11Backend() {
    if (listening_) {
        runLoop_->unregisterTimer(this);
        runLoop_->unregisterFileDescriptor(this);
    }
    for (auto& t : timers_)
        if (t->registered)
            runLoop_->unregisterTimer(t.get());
    surfaces_.clear(); // they draw on the connection, which closes next
    backBuffers_.clear();
}

View* X11Backend::createView(Rect frame, ViewDelegate* delegate) {
    collectGarbage();
    View* view = ViewTree::createView(frame, delegate);
    const xcb_window_t xid = xcb_generate_id(x_->get());
    const std::uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_BUTTON_RELEASE |
                                        XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                        XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(x_->get(), XCB_COPY_FROM_PARENT, xid, x_->root(), xPosition(frame.origin.x),
                      xPosition(frame.origin.y), xExtent(frame.size.width),
                      xExtent(frame.size.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x_->screen()->root_visual, mask, values);
    xids_[view] = xid;
    byWindow_[xid] = view;
    publishSizeHints(view);
    x_->flush();
    updateEventSources();
    return view;
}

View* X11Backend::createHostView(std::uint32_t windowId) {
    collectGarbage();
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(x_->get(), xcb_get_geometry(x_->get(), windowId), nullptr);
    if (!geometry)
        return nullptr;
    const Rect frame{{0, 0},
                     {static_cast<double>(geometry->width), static_cast<double>(geometry->height)}};
    std::free(geometry);
    const xcb_window_t topLevel = x_->topLevelOf(windowId);
    View* host = makeHostView(frame, windowFor(topLevel));
    xids_[host] = windowId;
    hostParents_[windowId] = host;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (windowId != topLevel)
        xcb_change_window_attributes(x_->get(), windowId, XCB_CW_EVENT_MASK, &structure);
    else {
        const std::uint32_t both = structure | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(x_->get(), windowId, XCB_CW_EVENT_MASK, &both);
    }
    x_->flush();
    updateEventSources();
    return host;
}

void X11Backend::release(View* view) {
    ViewTree::release(view);
    collectGarbage(); // with the last window, the run loop is left alone
}

std::uint32_t X11Backend::windowId(const View* view) const {
    return live(view) ? xidOf(view) : 0;
}

xcb_window_t X11Backend::xidOf(const View* view) const {
    auto it = xids_.find(view);
    return it == xids_.end() ? static_cast<xcb_window_t>(XCB_NONE) : it->second;
}

View* X11Backend::viewFor(xcb_window_t window) const {
    auto it = byWindow_.find(window);
    return it == byWindow_.end() || !live(it->second) ? nullptr : it->second;
}

// The record of a top-level window, made (with its focus events) on first use.
Window* X11Backend::windowFor(xcb_window_t topLevel) {
    Window*& window = windows_[topLevel];
    if (!window) {
        window = createWindow();
        const std::uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(x_->get(), topLevel, XCB_CW_EVENT_MASK, &focus);
    }
    return window;
}

void X11Backend::viewAttached(View* view) {
    View* parent = view->superview;
    const xcb_window_t xid = xidOf(view);
    xcb_reparent_window(x_->get(), xid, xidOf(parent), xPosition(view->frame.origin.x),
                        xPosition(view->frame.origin.y));
    if (parent->isHost) {
        const std::uint32_t info[] = {0, kXEmbedMapped};
        xcb_change_property(x_->get(), XCB_PROP_MODE_REPLACE, xid, x_->xembedInfo(),
                            x_->xembedInfo(), 32, 2, info);
    }
    xcb_map_window(x_->get(), xid);
    redrawWhole(view);
    x_->flush();
}

void X11Backend::viewDetached(View* view) {
    const xcb_window_t xid = xidOf(view);
    xcb_unmap_window(x_->get(), xid);
    xcb_reparent_window(x_->get(), xid, x_->root(), 0, 0);
    x_->flush();
}

// Its subviews' windows were taken out of its window before (viewDetached): they stay.
void X11Backend::viewReleasing(View* view) {
    const xcb_window_t xid = xidOf(view);
    xids_.erase(view);
    backBuffers_.erase(view);
    if (view->isHost) {
        hostParents_.erase(xid);
        return; // the host's window is not ours to destroy
    }
    byWindow_.erase(xid);
    xcb_destroy_window(x_->get(), xid);
    x_->flush();
}

void X11Backend::frameChanged(View* view) {
    if (view->isHost)
        return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(xPosition(view->frame.origin.x)),
                                    static_cast<std::uint32_t>(xPosition(view->frame.origin.y)),
                                    xExtent(view->frame.size.width),
                                    xExtent(view->frame.size.height)};
    xcb_configure_window(x_->get(), xidOf(view),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    publishSizeHints(view);
    if (auto s = surfaces_.find(view); s != surfaces_.end())
        cairo_xcb_surface_set_size(s->second.get(), xExtent(view->frame.size.width),
                                   xExtent(view->frame.size.height));
    redrawWhole(view);
    x_->flush();
}

void X11Backend::publishSizeHints(View* view) {
    publishFixedSize(x_->get(), xidOf(view), xExtent(view->frame.size.width),
                     xExtent(view->frame.size.height));
}

void X11Backend::focusChanged(Window*, View* view) {
    if (view)
        xcb_set_input_focus(x_->get(), XCB_INPUT_FOCUS_PARENT, xidOf(view), XCB_CURRENT_TIME);
    x_->flush();
}

// What waited for the end of every callout: the views asked for meanwhile are drawn, then
// invalidated timers leave the run loop, and so do the connection's handlers when the last
// view is gone.
void X11Backend::calloutsEnded() {
    if (displayPending_) {
        paintDirty();
        x_->flush();
    }
    unregisterInvalidatedTimers();
    updateEventSources();
}

void X11Backend::updateEventSources() {
    const bool wanted = !views_.empty();
    if (wanted == listening_)
        return;
    if (wanted) {
        runLoop_->registerFileDescriptor(this, x_->fileDescriptor());
        runLoop_->registerTimer(this, kHousekeepingMs);
    } else {
        runLoop_->unregisterTimer(this);
        runLoop_->unregisterFileDescriptor(this);
    }
    listening_ = wanted;
}

} // namespace zel::platform
