#include "X11Backend.h"

#include <cstdlib>

namespace zel::platform {

namespace {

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
    : runLoop_(runLoop), x_(std::move(connection)),
      timers_(*runLoop, [this](X11Timer& timer) { tick(timer); }) {}

X11Backend::~X11Backend() {
    if (listening_) {
        runLoop_->unregisterTimer(this);
        runLoop_->unregisterFileDescriptor(this);
    }
}

View* X11Backend::createView(Rect frame, ViewDelegate* delegate) {
    collectGarbage();
    View* view = ViewTree::createView(frame, delegate);
    xWindows_.create(view, frame);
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
    xWindows_.adoptHost(host, windowId, topLevel);
    x_->flush();
    updateEventSources();
    return host;
}

void X11Backend::release(View* view) {
    ViewTree::release(view);
    collectGarbage(); // with the last window, the run loop is left alone
}

std::uint32_t X11Backend::windowId(const View* view) const {
    return live(view) ? xWindows_.idOf(view) : 0;
}

View* X11Backend::viewFor(xcb_window_t window) const {
    View* view = xWindows_.viewOf(window);
    return live(view) ? view : nullptr;
}

// The record of a top-level window, made (with its focus events) on first use.
Window* X11Backend::windowFor(xcb_window_t topLevel) {
    return xWindows_.topLevel(topLevel, [this] { return createWindow(); });
}

void X11Backend::viewAttached(View* view) {
    xWindows_.attach(view);
    redrawWhole(view);
    x_->flush();
}

void X11Backend::viewDetached(View* view) {
    xWindows_.detach(view);
    x_->flush();
}

// Its subviews' windows were taken out of its window before (viewDetached): they stay.
void X11Backend::viewReleasing(View* view) {
    if (view == keyView_)
        keyView_ = nullptr;
    painter_.forget(view);
    xWindows_.forget(view);
    if (!view->isHost)
        x_->flush();
}

void X11Backend::frameChanged(View* view) {
    if (view->isHost)
        return;
    xWindows_.place(view);
    painter_.resized(view, xExtent(view->frame.size.width), xExtent(view->frame.size.height));
    redrawWhole(view);
    x_->flush();
}

// The server stops a key at the focus window: a view's window takes key events exactly while
// it holds the focus, or they would be lost. Everywhere else they go on unselected to the
// host's windows as typed. Resigning through the service gives the focus back.
void X11Backend::focusChanged(Window* window, View* view) {
    if (view) {
        if (!keyView_)
            focusBefore_ = x_->inputFocus();
        takeKeys(view);
        xWindows_.focus(view);
    } else if (keyView_ && ViewTree::window(keyView_) == window) {
        const xcb_window_t host = xWindows_.idOf(root(keyView_));
        takeKeys(nullptr);
        xcb_set_input_focus(x_->get(), XCB_INPUT_FOCUS_POINTER_ROOT,
                            focusBefore_ != XCB_NONE ? focusBefore_ : host, XCB_CURRENT_TIME);
        focusBefore_ = XCB_NONE;
    }
    x_->flush();
}

void X11Backend::takeKeys(View* view) {
    if (view == keyView_)
        return;
    if (live(keyView_))
        xWindows_.takeKeys(keyView_, false);
    keyView_ = view;
    if (view)
        xWindows_.takeKeys(view, true);
}

// What waited for the end of every callout: the views asked for meanwhile are drawn, then
// invalidated timers leave the run loop, and so do the connection's handlers when the last
// view is gone.
void X11Backend::calloutsEnded() {
    if (displayPending_) {
        paintDirty();
        x_->flush();
    }
    timers_.unregisterInvalidated();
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
