/*
 * Maps views to X windows and sends the requests that keep each window in step with its view. A
 * view's window starts as an unmapped child of the root, moves into its superview's window on
 * attach and goes back to the root on detach. Windows made here and windows adopted from a host
 * have separate lookup tables by id, while ids_ covers both kinds. Nothing here flushes, so the
 * caller must do so after a batch of calls.
 */
#include "X11Windows.h"
#include "X11SizeHints.h"

namespace zel::platform {

namespace {

constexpr std::uint32_t kXEmbedMapped = 1;
// No key events: unselected, a key typed over a view goes on up to the host's windows as the
// server delivered it. Only a view given the focus takes them (takeKeys).
constexpr std::uint32_t kViewEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                      XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION |
                                      XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr std::uint32_t kKeyEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;

} // namespace

void X11Windows::create(View* view, Rect frame) {
    const xcb_window_t id = xcb_generate_id(x_.get());
    const std::uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // The values follow the ascending order of the mask bits. With no background the server leaves
    // exposed areas as they are, which avoids a flash before the view is painted.
    // Override-redirect keeps window managers away while the window is a child of the root.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1, kViewEvents};
    xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, id, x_.root(), xPosition(frame.origin.x),
                      xPosition(frame.origin.y), xExtent(frame.size.width),
                      xExtent(frame.size.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x_.screen()->root_visual, mask, values);
    ids_[view] = id;
    views_[id] = view;
    publishSizeHints(view);
}

// Event masks are kept per client, so selecting events here does not disturb the host's own
// selection on its window.
void X11Windows::adoptHost(View* host, xcb_window_t id, xcb_window_t topLevel) {
    ids_[host] = id;
    hosts_[id] = host;
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (id != topLevel) {
        xcb_change_window_attributes(x_.get(), id, XCB_CW_EVENT_MASK, &structure);
    } else {
        // A new selection replaces this client's earlier one on the same window. Asking for
        // structure events alone would end the focus events that watchFocus had selected.
        const std::uint32_t both = structure | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(x_.get(), id, XCB_CW_EVENT_MASK, &both);
    }
}

// This too replaces the client's whole mask: called after adoptHost on the same window, it would
// end the structure events.
void X11Windows::watchFocus(xcb_window_t id) {
    const std::uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(x_.get(), id, XCB_CW_EVENT_MASK, &focus);
}

Window* X11Windows::topLevelWindow(xcb_window_t id) const {
    auto it = topLevels_.find(id);
    return it == topLevels_.end() ? nullptr : it->second;
}

xcb_window_t X11Windows::idOf(const View* view) const {
    auto it = ids_.find(view);
    return it == ids_.end() ? static_cast<xcb_window_t>(XCB_NONE) : it->second;
}

// Finds only windows made by create; a host's window gives null here and is found by hostOf.
View* X11Windows::viewOf(xcb_window_t id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second;
}

View* X11Windows::hostOf(xcb_window_t id) const {
    auto it = hosts_.find(id);
    return it == hosts_.end() ? nullptr : it->second;
}

// The superview must already be set and have a window, as its id becomes the new parent.
void X11Windows::attach(View* view) {
    View* parent = view->superview;
    const xcb_window_t id = idOf(view);
    xcb_reparent_window(x_.get(), id, idOf(parent), xPosition(view->frame.origin.x),
                        xPosition(view->frame.origin.y));
    if (parent->isHost) {
        // Version 0 and the mapped flag, written before the map request so that an embedder that
        // reads the property finds it in place. Views deeper in the tree have no embedder and go
        // without.
        const std::uint32_t info[] = {0, kXEmbedMapped};
        xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, id, x_.xembedInfo(), x_.xembedInfo(),
                            32, 2, info);
    }
    xcb_map_window(x_.get(), id);
}

void X11Windows::detach(const View* view) {
    const xcb_window_t id = idOf(view);
    xcb_unmap_window(x_.get(), id);
    // Destroying a window destroys its children with it. Under the root, this one survives the end
    // of its former parent.
    xcb_reparent_window(x_.get(), id, x_.root(), 0, 0);
}

void X11Windows::forget(const View* view) {
    // The id is read before the entry is erased; afterwards idOf would give XCB_NONE.
    const xcb_window_t id = idOf(view);
    ids_.erase(view);
    if (view->isHost) {
        hosts_.erase(id);
        return; // the host's window is not ours to destroy
    }
    views_.erase(id);
    xcb_destroy_window(x_.get(), id);
}

void X11Windows::place(const View* view) {
    // The order is that of the mask bits: x, y, width, height. A position of -5 widens to
    // 0xFFFFFFFB, and the server reads its low 16 bits as -5 again.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(xPosition(view->frame.origin.x)),
                                    static_cast<std::uint32_t>(xPosition(view->frame.origin.y)),
                                    xExtent(view->frame.size.width),
                                    xExtent(view->frame.size.height)};
    xcb_configure_window(x_.get(), idOf(view),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    publishSizeHints(view);
}

void X11Windows::publishSizeHints(const View* view) {
    publishFixedSize(x_.get(), idOf(view), xExtent(view->frame.size.width),
                     xExtent(view->frame.size.height));
}

void X11Windows::takeKeys(const View* view, bool take) {
    // The mask is replaced as a whole, so the view's ordinary events are repeated in both cases;
    // with the key events alone, exposures and clicks would stop.
    const std::uint32_t events = take ? kViewEvents | kKeyEvents : kViewEvents;
    xcb_change_window_attributes(x_.get(), idOf(view), XCB_CW_EVENT_MASK, &events);
}

void X11Windows::focus(const View* view) {
    // If the window stops being viewable while focused, the server passes the focus to its parent.
    // The window must be viewable at the time of the call, or the server answers with an error and
    // the focus stays where it was.
    xcb_set_input_focus(x_.get(), XCB_INPUT_FOCUS_PARENT, idOf(view), XCB_CURRENT_TIME);
}

} // namespace zel::platform
