#include "trv/editor/Editor.h"
#include "EditorView.h"
#include "SharedViewService.h"

#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"
#include "zel/platform/PngWriter.h"
#include "zel/platform/X11ViewService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace trv::vst3 {

DEF_CLASS_IID(IEditorHeadless)
DEF_CLASS_IID(IEditorWindow)

namespace {

const ViewRect kInitialRect{0, 0, layout::kInitialWidth, layout::kInitialHeight};

} // namespace

IPlugView* createEditor(EditorHost* component) {
    return component ? new Editor(component) : nullptr;
}

Editor::Editor(EditorHost* c) : CPluginView(&kInitialRect), component(c) {}

Editor::~Editor() {
    removed();
}

tresult PLUGIN_API Editor::queryInterface(const TUID iid, void** obj) {
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
    QUERY_INTERFACE(iid, obj, IEditorHeadless::iid, IEditorHeadless)
    QUERY_INTERFACE(iid, obj, IEditorWindow::iid, IEditorWindow)
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API Editor::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue
                                                                         : kResultFalse;
}

Linux::IRunLoop* Editor::findRunLoop() {
    // The frame's loop first; else the one the host gave the component at initialize.
    for (FUnknown* source :
         {static_cast<FUnknown*>(plugFrame.get()), component->editorHostContext()}) {
        if (!source)
            continue;
        Linux::IRunLoop* loop = nullptr;
        if (source->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) ==
                kResultOk &&
            loop) {
            loop->release(); // the host keeps it alive; the shared service counts its own
            return loop;
        }
    }
    return nullptr;
}

tresult PLUGIN_API Editor::attached(void* parent, FIDString type) {
    if (!parent || !type || window || std::strcmp(type, kPlatformTypeX11EmbedWindowID) != 0)
        return kResultFalse;
    Linux::IRunLoop* loop = findRunLoop();
    zel::platform::X11ViewService* service = SharedViewService::acquire(loop);
    if (!service)
        return kResultFalse; // no run loop from the host, no display, or another service
    serviceLoop = loop;
    hostView = service->createHostView(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent)));
    const tresult result = hostView ? open(hostView) : kResultFalse;
    if (result != kResultOk) {
        removed();
        return result;
    }
    systemWindow = parent;
    return kResultOk;
}

tresult PLUGIN_API Editor::attachToView(void* view) {
    if (!view || window)
        return kResultFalse;
    return open(view);
}

tresult Editor::open(void* parent) {
    WNDCLASSW wc{};
    wc.style = 0; // class styles are not kept by the window layer
    wc.lpfnWndProc = &Editor::proc;
    wc.hInstance = instance;
    wc.lpszClassName = layout::kClassName;
    RegisterClassW(&wc); // another editor's registration serves as well
    // Window styles are ignored by the window layer: the window is a visible child of `parent`.
    ZelWindow* made = CreateWindowExW(0, layout::kClassName, layout::kTitleLocked, 0, 0, 0,
                                      rect.right - rect.left, rect.bottom - rect.top,
                                      static_cast<ZelWindow*>(parent), nullptr, instance, this);
    if (!made) {
        window = nullptr; // the procedure saw the window come and go
        return kResultFalse;
    }
    systemWindow = parent;
    SetTimer(window, 1, 40, nullptr);
    return kResultOk;
}

tresult PLUGIN_API Editor::removed() {
    endGesture();
    if (window) {
        KillTimer(window, 1);
        if (GetCapture() == window)
            ReleaseCapture();
        DestroyWindow(window);
        window = nullptr;
        UnregisterClassW(layout::kClassName, instance);
    }
    if (hostView) {
        if (zel::platform::ViewService* service = ZelViewService())
            service->release(hostView);
        hostView = nullptr;
    }
    if (Linux::IRunLoop* loop = serviceLoop) {
        serviceLoop = nullptr;
        SharedViewService::release(loop);
    }
    systemWindow = nullptr;
    return kResultOk;
}

std::uint32_t PLUGIN_API Editor::x11Window() {
    // Only an editor attached to a host's window has one; a headless one draws into no window.
    auto* service = dynamic_cast<zel::platform::X11ViewService*>(ZelViewService());
    if (!window || !hostView || !service || !window->view)
        return 0;
    return service->windowId(window->view->platformView());
}

void Editor::applyRect(const ViewRect& r) {
    rect = r;
    const int width = r.right - r.left, height = r.bottom - r.top;
    scale = std::min(width / layout::kBaseWidth, height / layout::kBaseHeight);
    if (window) {
        SetWindowPos(window, nullptr, 0, 0, width, height, 0); // flags are ignored: size only
        InvalidateRect(window, nullptr, 0);
    }
}

tresult PLUGIN_API Editor::onSize(ViewRect* newSize) {
    if (!newSize || newSize->right <= newSize->left || newSize->bottom <= newSize->top)
        return kInvalidArgument;
    applyRect(*newSize);
    return kResultOk;
}

tresult PLUGIN_API Editor::checkSizeConstraint(ViewRect* r) {
    if (!r)
        return kInvalidArgument;
    r->right = r->left + static_cast<int32>(std::round(layout::kBaseWidth * scale));
    r->bottom = r->top + static_cast<int32>(std::round(layout::kBaseHeight * scale));
    return kResultOk;
}

tresult PLUGIN_API Editor::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor < 0.5f || factor > 4.0f)
        return kInvalidArgument;
    const double f = factor;
    ViewRect proposed{0, 0, static_cast<int32>(std::round(layout::kInitialWidth * f)),
                      static_cast<int32>(std::round(layout::kInitialHeight * f))};
    if (plugFrame && plugFrame->resizeView(this, &proposed) != kResultOk)
        return kResultFalse;
    if (proposed.right - proposed.left <= 0 || proposed.bottom - proposed.top <= 0)
        return kInvalidArgument;
    applyRect(proposed);
    return kResultOk;
}

tresult PLUGIN_API Editor::writePng(const char* path) {
    if (!path || window || ZelViewService())
        return kResultFalse;
    auto service = zel::platform::HeadlessViewService::create();
    ZelSetViewService(service.get());
    zel::platform::View* host =
        service->createHostView({double(rect.right - rect.left), double(rect.bottom - rect.top)});
    tresult result = open(host);
    if (result == kResultOk) {
        zel::platform::Image* image = service->display(host);
        result = image && zel::platform::writePng(image, path) ? kResultOk : kResultFalse;
        zel::platform::release(image);
        removed();
    }
    service->release(host);
    ZelSetViewService(nullptr);
    return result;
}

} // namespace trv::vst3
