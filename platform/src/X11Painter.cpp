#include "X11Painter.h"

#include "ContextRecord.h"

#include <cairo-xcb.h>

namespace zel::platform {

X11Painter::~X11Painter() {
    surfaces_.clear(); // they draw on the connection, which closes after
    backBuffers_.clear();
}

void X11Painter::paint(const View* view, xcb_window_t id, int w, int h, bool opaque,
                       const std::function<void(Context*)>& draw) {
    if (!x_.nativePixels()) {
        paintThroughCairo(view, id, w, h, draw);
        return;
    }
    std::unique_ptr<X11BackBuffer>& buffer = backBuffers_[view];
    if (!buffer || buffer->width() != w || buffer->height() != h)
        buffer = std::make_unique<X11BackBuffer>(x_, w, h);
    // The draw may forget the view, and its back buffer with it.
    const SurfaceHandle frame = shareSurface(buffer->beginFrame(!opaque));
    RowBand changed;
    bool changedKnown = false;
    {
        const CairoHandle cr(cairo_create(frame.get()));
        Context* context = createContextForCairo(cr.get(), w, h);
        draw(context);
        changedKnown = knownChangedRows(context, changed);
        release(context);
    }
    if (auto b = backBuffers_.find(view); b != backBuffers_.end())
        b->second->send(id, changedKnown ? &changed : nullptr);
}

void X11Painter::invalidate(const View* view) {
    if (auto b = backBuffers_.find(view); b != backBuffers_.end())
        b->second->invalidate();
}

void X11Painter::resized(const View* view, int width, int height) {
    if (auto s = surfaces_.find(view); s != surfaces_.end())
        cairo_xcb_surface_set_size(s->second.get(), width, height);
}

void X11Painter::forget(const View* view) {
    surfaces_.erase(view); // before the window it shows on goes
    backBuffers_.erase(view);
}

// For windows whose pixels are not laid out as Cairo's: Cairo converts.
void X11Painter::paintThroughCairo(const View* view, xcb_window_t id, int w, int h,
                                   const std::function<void(Context*)>& draw) {
    SurfaceHandle& slot = surfaces_[view];
    if (!slot) {
        slot.reset(cairo_xcb_surface_create(x_.get(), id, x_.visual(), w, h));
        x_.keepDevice(slot.get());
    }
    // The draw may forget the view, and its surface with it.
    const SurfaceHandle surface = shareSurface(slot.get());
    bool shown = false;
    {
        const CairoHandle cr(cairo_create(surface.get()));
        cairo_push_group(cr.get()); // drawn off screen, shown at once
        Context* context = createContextForCairo(cr.get(), w, h);
        draw(context);
        release(context);
        shown = surfaces_.count(view) != 0; // a forgotten view's window is gone
        if (shown) {
            cairo_pop_group_to_source(cr.get());
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr.get());
        }
    }
    if (shown)
        cairo_surface_flush(surface.get());
}

} // namespace zel::platform
