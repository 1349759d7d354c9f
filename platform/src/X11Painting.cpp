#include "X11Backend.h"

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
    for (View* v : hostTreesInOrder())
        if (live(v) && v->needsDisplay && !v->isHost && window(v))
            painter_.paint(v, xWindows_.idOf(v), xExtent(v->frame.size.width),
                           xExtent(v->frame.size.height), v->delegate && v->delegate->isOpaque(),
                           [this, v](Context* context) { drawView(v, context); });
    displayPending_ = false;
}

void X11Backend::redrawWhole(View* view) {
    view->needsDisplay = true;
    painter_.invalidate(view);
}

} // namespace zel::platform
