#include "ContextRecord.h"
#include "Win32Backend.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

int pixels(double v) {
    return static_cast<int>(std::clamp(std::lround(v), 1L, 32767L));
}

} // namespace

// Outside every callout nothing else would get to it; inside one, its end does.
void Win32Backend::displayRequested(View*) {
    if (inCallout()) {
        displayPending_ = true;
        return;
    }
    paintDirty();
}

// Host trees first, parents before children. A draw may release or move any view: the list
// is checked as it goes. What a draw asks for is drawn by the next pass.
void Win32Backend::paintDirty() {
    CalloutScope scope(*this);
    displayPending_ = false;
    for (View* v : hostTreesInOrder())
        if (live(v) && v->needsDisplay && !v->isHost && window(v) && hwndOf(v))
            paint(v);
}

// At the view's size in pixels: a view unit is a pixel, the content scale being the host's
// business (it sizes the views).
void Win32Backend::paint(View* v) {
    const int w = pixels(v->frame.size.width), h = pixels(v->frame.size.height);
    std::unique_ptr<Win32BackBuffer>& slot = backBuffers_[v];
    if (!slot || slot->width() != w || slot->height() != h)
        slot = Win32BackBuffer::create(w, h);
    if (!slot) {
        backBuffers_.erase(v);
        v->needsDisplay = false; // not again and again: the system has no bitmap for it now
        return;
    }
    const bool opaque = v->delegate && v->delegate->isOpaque();
    // The draw may release the view, and its back buffer with it.
    const SurfaceHandle frame = shareSurface(slot->beginFrame(!opaque));
    RowBand changed;
    bool changedKnown = false;
    {
        const CairoHandle cr(cairo_create(frame.get()));
        Context* context = createContextForCairo(cr.get(), w, h);
        drawView(v, context);
        changedKnown = knownChangedRows(context, changed);
        platform::release(context);
    }
    auto b = backBuffers_.find(v);
    HWND hwnd = hwndOf(v);
    if (b != backBuffers_.end() && b->second && hwnd && live(v))
        b->second->present(hwnd, changedKnown ? &changed : nullptr);
}

// The system lost some of the window's pixels: they come from the back buffer, drawn first
// when the view needs it.
void Win32Backend::exposed(View* v, HWND hwnd) {
    if (v->needsDisplay)
        paintDirty();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    if (auto b = backBuffers_.find(v); b != backBuffers_.end() && b->second && live(v))
        b->second->show(dc, ps.rcPaint);
    EndPaint(hwnd, &ps);
}

} // namespace zel::platform
