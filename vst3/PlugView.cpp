/*
 * Connects an editor::Editor to a VST3 host. Host calls arrive at PlugView, which converts
 * rectangles and result codes and hands them to core; core calls back through the private
 * EditorHost methods, which reach the component or the host's frame. attached() or attachToView()
 * starts the editor and records the window in systemWindow; removed() ends both. The base class
 * reports its size from rect, so rect is copied from core at construction and after onSize() and
 * setContentScaleFactor().
 */
#include "PlugView.h"

#include "Component.h"
#ifndef _WIN32
#include "HostRunLoop.h"
#endif

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"
#include "trv/editor/Editor.h"
#include "trv/vst3/EditorHeadless.h"
#include "trv/vst3/EditorWindow.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace trv::vst3 {

using namespace Steinberg;

// Defines the identifiers that queryInterface() compares against; a program may hold only one
// definition of each.
DEF_CLASS_IID(IEditorHeadless)
DEF_CLASS_IID(IEditorWindow)

namespace {

// Any result other than these two, including one added later, reaches the host as kResultFalse.
tresult resultOf(editor::Result result) {
    switch (result) {
    case editor::Result::ok:
        return kResultOk;
    case editor::Result::invalidArgument:
        return kInvalidArgument;
    default:
        return kResultFalse;
    }
}

// Both types hold edges, not width and height: a 300 by 200 view at (10, 20) is {10, 20, 310,
// 220}.
editor::Rect rectOf(const ViewRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

ViewRect viewRectOf(const editor::Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The platform type hosts embed the editor as: a window of the host's, with its run loop on
// Linux, run by the host's message loop on Windows.
#ifdef _WIN32
const FIDString kHostPlatformType = kPlatformTypeHWND;
#else
const FIDString kHostPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

// The editor as a VST3 host sees it: the view and content-scale interfaces, the platform type,
// on Linux the host's run loop found and adapted, and the component it edits, counted.
// Everything else is the editor's own.
class PlugView final : public CPluginView,
                       public IPlugViewContentScaleSupport,
                       public IEditorHeadless,
                       public IEditorWindow,
                       private editor::EditorHost {
public:
    // component is set before core is built, so a parameter read by core during its construction
    // already finds it.
    explicit PlugView(Component* c) : CPluginView(nullptr), component(c), core(*this) {
        rect = viewRectOf(core.size());
    }
    // Runs while core, loop and component still exist. After a host's own removed() call this is a
    // second one, so core.removed() has to accept being repeated.
    ~PlugView() override { removed(); }

    // Falls back to FObject and not to CPluginView, which is why IPlugView has to be listed here.
    // Each match adds a count that the caller must release.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
        QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
        QUERY_INTERFACE(iid, obj, IEditorHeadless::iid, IEditorHeadless)
        QUERY_INTERFACE(iid, obj, IEditorWindow::iid, IEditorWindow)
        return FObject::queryInterface(iid, obj);
    }
    // Several bases declare addRef() and release(); these overrides send them all to the one count
    // in CPluginView.
    uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
    uint32 PLUGIN_API release() override { return CPluginView::release(); }

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kHostPlatformType) == 0 ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, FIDString type) override {
        // A non-null systemWindow means the view is already attached, so a second attach is
        // refused until removed() clears it.
        if (!parent || !type || systemWindow || std::strcmp(type, kHostPlatformType) != 0)
            return kResultFalse;
#ifdef _WIN32
        // The host's message loop runs the editor.
        const tresult result =
            resultOf(core.attached(reinterpret_cast<std::uintptr_t>(parent), nullptr));
#else
        // The pointer comes back without a count of its own; HostRunLoop takes one just below,
        // before the editor uses the loop.
        Linux::IRunLoop* hostLoop = findRunLoop();
        if (!hostLoop)
            return kResultFalse; // nothing to run in
        auto adapted = std::make_unique<HostRunLoop>(hostLoop);
        const tresult result =
            resultOf(core.attached(reinterpret_cast<std::uintptr_t>(parent), adapted.get()));
        // The adapter is kept only on success. Otherwise it is destroyed on return, and its
        // destructor unregisters whatever the editor had registered.
        if (result == kResultOk)
            loop = std::move(adapted);
#endif
        if (result != kResultOk)
            return result;
        systemWindow = parent;
        return kResultOk;
    }

    tresult PLUGIN_API removed() override {
        core.removed();
#ifndef _WIN32
        loop.reset(); // after the editor: it leaves the loop first
#endif
        systemWindow = nullptr;
        return kResultOk;
    }

    tresult PLUGIN_API onSize(ViewRect* newSize) override {
        if (!newSize)
            return kInvalidArgument;
        const tresult result = resultOf(core.onSize(rectOf(*newSize)));
        // Taken from core and not from newSize, so rect matches the editor even when it refuses or
        // adjusts the size.
        rect = viewRectOf(core.size());
        return result;
    }

    tresult PLUGIN_API checkSizeConstraint(ViewRect* proposed) override {
        if (!proposed)
            return kInvalidArgument;
        editor::Rect r = rectOf(*proposed);
        const tresult result = resultOf(core.checkSizeConstraint(r));
        *proposed = viewRectOf(r);
        return result;
    }

    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
        const tresult result = resultOf(core.setContentScaleFactor(factor));
        rect = viewRectOf(core.size());
        return result;
    }

    tresult PLUGIN_API attachToView(void* view) override {
        const tresult result = resultOf(core.attachToView(view));
        // Recording the view here makes a later attached() fail until removed() is called. No run
        // loop is set up on this path.
        if (result == kResultOk)
            systemWindow = view;
        return result;
    }
    tresult PLUGIN_API writePng(const char* path) override {
        return resultOf(core.writePng(path));
    }
    std::uint32_t PLUGIN_API x11Window() override {
        return core.x11Window();
    }

private:
    double getParamNormalized(std::uint32_t id) override {
        return component->getParamNormalized(id);
    }
    void setParamNormalized(std::uint32_t id, double value) override {
        component->setParamNormalized(id, value);
    }
    void beginEdit(std::uint32_t id) override {
        component->beginEdit(id);
    }
    void performEdit(std::uint32_t id, double value) override {
        // Reports the change to the host, whereas setParamNormalized() above addresses the
        // component's own value. Edits belong between beginEdit() and endEdit(), so that the host
        // sees one gesture.
        component->performEdit(id, value);
    }
    void endEdit(std::uint32_t id) override {
        component->endEdit(id);
    }
    std::optional<MeterReading> readMeter() const override {
        return component->readMeter();
    }
    bool resizeView(editor::Rect& r) override {
        // With no frame there is no host to ask, so the editor's size stands unchanged.
        if (!plugFrame)
            return true;
        ViewRect proposed = viewRectOf(r);
        if (plugFrame->resizeView(this, &proposed) != kResultOk)
            return false;
        // Reads back what the frame left in proposed: if 800 by 600 was asked and the host changed
        // it to 800 by 500, the editor gets 500 as its height.
        r = rectOf(proposed);
        return true;
    }

#ifndef _WIN32
    // The frame's loop first; else the one the host gave the component at initialize.
    Linux::IRunLoop* findRunLoop() {
        for (FUnknown* source :
             {static_cast<FUnknown*>(plugFrame.get()), component->getHostContext()}) {
            if (!source)
                continue;
            Linux::IRunLoop* found = nullptr;
            if (source->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&found)) ==
                    kResultOk &&
                found) {
                found->release(); // the host keeps it alive; the adapter counts its own
                return found;
            }
        }
        return nullptr;
    }

    std::unique_ptr<HostRunLoop> loop; // while attached to a host's window
#endif

    // Members are destroyed in reverse order: core goes first, while the component it calls is
    // still counted, and loop after both.
    IPtr<Component> component;
    editor::Editor core;
};

} // namespace

// The new view starts with a count of one, which passes to the caller.
IPlugView* createEditor(Component* component) {
    return component ? new PlugView(component) : nullptr;
}

} // namespace trv::vst3
