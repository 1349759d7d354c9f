#include "ContextRecord.h"
#include "X11Backend.h"

#include <cairo-xcb.h>

namespace zel::platform {

// Outside every callout nothing else would get to it; inside one, its end does.
void X11Backend::displayRequested(View*) {
    if (inCallout()) {
        displayPending_ = true;
        return;
    }
    paintDirty();
    x_->flush();
}

// Host trees first, parents before children. A draw may release or move any view: the list
// is checked as it goes. What a draw asks for is drawn by the next pass.
void X11Backend::paintDirty() {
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
    displayPending_ = false;
}

void X11Backend::paint(View* view) {
    const int w = xExtent(view->frame.size.width), h = xExtent(view->frame.size.height);
    if (!x_->nativePixels()) {
        paintThroughCairo(view, w, h);
        return;
    }
    std::unique_ptr<X11BackBuffer>& buffer = backBuffers_[view];
    if (!buffer || buffer->width() != w || buffer->height() != h)
        buffer = std::make_unique<X11BackBuffer>(*x_, w, h);
    // The draw may release the view, and its back buffer with it.
    const SurfaceHandle frame = shareSurface(buffer->beginFrame());
    {
        const CairoHandle cr(cairo_create(frame.get()));
        Context* context = createContextForCairo(cr.get(), w, h);
        drawView(view, context);
        platform::release(context);
    }
    if (!live(view))
        return;
    if (auto b = backBuffers_.find(view); b != backBuffers_.end())
        b->second->send(xidOf(view));
}

void X11Backend::redrawWhole(View* view) {
    view->needsDisplay = true;
    if (auto b = backBuffers_.find(view); b != backBuffers_.end())
        b->second->invalidate();
}

// For windows whose pixels are not laid out as Cairo's: Cairo converts.
void X11Backend::paintThroughCairo(View* view, int w, int h) {
    SurfaceHandle& slot = surfaces_[view];
    if (!slot) {
        slot.reset(cairo_xcb_surface_create(x_->get(), xidOf(view), x_->visual(), w, h));
        x_->keepDevice(slot.get());
    }
    // The draw may release the view, and its surface with it.
    const SurfaceHandle surface = shareSurface(slot.get());
    bool shown = false;
    {
        const CairoHandle cr(cairo_create(surface.get()));
        cairo_push_group(cr.get()); // drawn off screen, shown at once
        Context* context = createContextForCairo(cr.get(), w, h);
        drawView(view, context);
        platform::release(context);
        shown = live(view); // a released view's window is gone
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
