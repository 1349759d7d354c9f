#pragma once

#include "EditorLayout.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"
#include "trv/editor/EditorHeadless.h"
#include "trv/editor/EditorHost.h"
#include "trv/editor/EditorWindow.h"
#include "zel/design/ManualDetent.h"
#include "zel/native_bridge/WindowTypes.h"

namespace zel::platform {
struct View;
}

namespace trv::vst3 {

// The editor view: one window of the window layer inside the host's view, repainted every
// 40 ms, editing the component's parameters through the host. Lifecycle in Editor.cpp,
// painting in EditorPaint.cpp, messages and edits in EditorInteraction.cpp.
class Editor final : public Steinberg::CPluginView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public IEditorHeadless,
                     public IEditorWindow {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using tresult = Steinberg::tresult;

    explicit Editor(EditorHost* component);
    ~Editor() override;

    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return CPluginView::release(); }

    tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    tresult PLUGIN_API attachToView(void* view) override;
    tresult PLUGIN_API writePng(const char* path) override;

    std::uint32_t PLUGIN_API x11Window() override;

    static LRESULT proc(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void paint(ZelDC* dc);
    void down(float x, float y, bool reset);
    void set(ParamID id, double value);
    void one(ParamID id, double value);

    Steinberg::IPtr<EditorHost> component;
    ZelWindow* window = nullptr;
    void* instance = nullptr;
    double scale = layout::kInitialScale;
    bool detentsLocked = true;
    ParamID editingId = layout::kNoEdit;
    float lastX = 0;
    float lastY = 0;
    double dragValue = 0;
    zel::design::ManualDetent detent;

    // Linux embedding: the view standing for the host's X11 window, and the run loop with
    // which this editor holds a share of the process's X11 view service (null for none).
    zel::platform::View* hostView = nullptr;
    Steinberg::Linux::IRunLoop* serviceLoop = nullptr;

private:
    // attached() from step 2 on, for a parent view of the installed service.
    tresult open(void* parent);
    // The window keeps the rectangle; scale = the smaller ratio to the base size.
    void applyRect(const Steinberg::ViewRect& r);
    void endGesture();
    void dragStep(float x, float y);
    void wheelStep(float x, float y, WPARAM wParam);
    double value(ParamID id);
    Steinberg::Linux::IRunLoop* findRunLoop();
};

} // namespace trv::vst3
