/*
 * Runs the life of an editor window on a Win32-style window layer, from attachment through
 * resizing to teardown. A host's parent handle, a caller's own view and an offscreen PNG render
 * all end in the same open step, which registers the class, creates the child window and starts
 * its timer. removed() undoes whatever of that was done, so it serves failed attachments and the
 * destructor as well. Size changes meet in applyRect, which keeps the rectangle and the drawing
 * scale in step.
 */
#include "trv/editor/Editor.h"
#include "EditorLayout.h"
#include "KeptPanel.h"
#include "SharedViewService.h"

#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"
#include "zel/platform/PngWriter.h"

#include <algorithm>
#include <cmath>

namespace trv::editor {

Editor::Editor(EditorHost& c)
    : component(&c), rect{0, 0, layout::kInitialWidth, layout::kInitialHeight},
      scale(layout::kInitialScale), editingId(layout::kNoEdit),
      kept(std::make_unique<KeptPanel>()) {}

Editor::~Editor() {
    removed();
}

Result Editor::attached(std::uintptr_t parent, zel::platform::RunLoop* loop) {
    if (!parent || window || sharesService)
        return Result::refused;
    if (!SharedViewService::acquire(loop))
        return Result::refused; // no run loop where one is needed, no display, or another service
    // Set before the host view is made, so that removed() gives the share back if a later step
    // fails.
    sharesService = true;
    serviceLoop = loop;
    hostView = SharedViewService::createHostView(parent);
    const Result result = hostView ? open(hostView) : Result::refused;
    if (result != Result::ok)
        removed();
    return result;
}

// hostView stays null on this path, so removed() destroys the editor's window but leaves the
// caller's view to its owner.
Result Editor::attachToView(void* view) {
    if (!view || window)
        return Result::refused;
    return open(view);
}

Result Editor::open(void* parent) {
    WNDCLASSW wc{};
    wc.style = 0; // class styles are not kept by the window layer
    wc.lpfnWndProc = &Editor::proc;
    wc.hInstance = instance;
    wc.lpszClassName = layout::kClassName;
    RegisterClassW(&wc); // another editor's registration serves as well
    // Window styles are ignored by the window layer: the window is a visible child of `parent`.
    ZelWindow* made =
        CreateWindowExW(0, layout::kClassName, layout::kTitleLocked, 0, 0, 0, rect.width(),
                        rect.height(), static_cast<ZelWindow*>(parent), nullptr, instance, this);
    if (!made) {
        window = nullptr; // the procedure saw the window come and go
        return Result::refused;
    }
    // `window` is not assigned from `made` here: the window procedure sets it, reaching this
    // editor through the `this` passed at creation. The timer fires every 40 ms, about 25 times a
    // second.
    SetTimer(window, 1, 40, nullptr);
    return Result::ok;
}

// Each step checks what is actually held, so a second call or one after a partial attach is
// harmless. The gesture ends first, while the window still exists, and the shared service goes
// last because the host view is released through it.
Result Editor::removed() {
    endGesture();
    if (window) {
        KillTimer(window, 1);
        if (GetCapture() == window)
            ReleaseCapture();
        DestroyWindow(window);
        window = nullptr;
        UnregisterClassW(layout::kClassName, instance);
    }
    kept->release(); // before the view service may let go of what the platform keeps
    if (hostView) {
        if (zel::platform::ViewService* service = ZelViewService())
            service->release(hostView);
        hostView = nullptr;
    }
    if (sharesService) {
        zel::platform::RunLoop* loop = serviceLoop;
        sharesService = false;
        serviceLoop = nullptr;
        SharedViewService::release(loop);
    }
    return Result::ok;
}

std::uint32_t Editor::x11Window() const {
    // Only an editor attached to a host's window has one; a headless one draws into no window.
    if (!window || !hostView || !window->view)
        return 0;
    return static_cast<std::uint32_t>(SharedViewService::windowOf(window->view->platformView()));
}

// The smaller ratio wins so the layout fits both ways: twice the base width at the base height
// still gives scale 1.
void Editor::applyRect(const Rect& r) {
    rect = r;
    scale = std::min(r.width() / layout::kBaseWidth, r.height() / layout::kBaseHeight);
    if (window) {
        SetWindowPos(window, nullptr, 0, 0, r.width(), r.height(), 0); // flags ignored: size only
        InvalidateRect(window, nullptr, 0);
    }
}

Result Editor::onSize(const Rect& newSize) {
    if (newSize.right <= newSize.left || newSize.bottom <= newSize.top)
        return Result::invalidArgument;
    applyRect(newSize);
    return Result::ok;
}

// Ignores the proposed size: the top left corner stays and the extent is recomputed from the
// current scale.
Result Editor::checkSizeConstraint(Rect& r) const {
    r.right = r.left + static_cast<int>(std::round(layout::kBaseWidth * scale));
    r.bottom = r.top + static_cast<int>(std::round(layout::kBaseHeight * scale));
    return Result::ok;
}

// The factor applies to the initial size, not the current one, so passing 2 twice gives the same
// size as passing it once.
Result Editor::setContentScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor < 0.5f || factor > 4.0f)
        return Result::invalidArgument;
    const double f = factor;
    Rect proposed{0, 0, static_cast<int>(std::round(layout::kInitialWidth * f)),
                  static_cast<int>(std::round(layout::kInitialHeight * f))};
    if (!component->resizeView(proposed))
        return Result::refused;
    if (proposed.width() <= 0 || proposed.height() <= 0)
        return Result::invalidArgument;
    applyRect(proposed);
    return Result::ok;
}

// Needs a free service slot, since it installs its own service and leaves the slot null
// afterwards.
Result Editor::writePng(const char* path) {
    if (!path || window || ZelViewService())
        return Result::refused;
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    zel::platform::View* host =
        service->createHostView({double(rect.width()), double(rect.height())});
    Result result = open(host);
    if (result == Result::ok) {
        zel::platform::Image* image = service->display(host);
        result = image && zel::platform::writePng(image, path) ? Result::ok : Result::refused;
        zel::platform::release(image);
        removed();
    }
    service->release(host);
    ZelSetViewService(nullptr);
    return result;
}

} // namespace trv::editor
