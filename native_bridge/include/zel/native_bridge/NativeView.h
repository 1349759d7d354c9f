#pragma once

#include "zel/native_bridge/WindowTypes.h"
#include "zel/platform/ViewService.h"

// The platform view that shows a window: it paints through WM_PAINT and turns mouse, wheel,
// key, focus and window-membership events into messages for its window.
class ZelTorVexAUNativeView final : public zel::platform::ViewDelegate {
public:
    // Makes the platform view with the frame; the caller owns this object.
    explicit ZelTorVexAUNativeView(zel::platform::Rect frame);
    // Releases the platform view (out of its superview first).
    ~ZelTorVexAUNativeView() override;
    ZelTorVexAUNativeView(const ZelTorVexAUNativeView&) = delete;
    ZelTorVexAUNativeView& operator=(const ZelTorVexAUNativeView&) = delete;

    zel::platform::View* platformView() const { return view_; }

    // The window's painting covers the whole view: nothing need be cleared under it.
    bool isOpaque() override { return true; }
    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void draw(zel::platform::Context* context) override;
    void mouseDown(const zel::platform::Event& event) override;
    void mouseDragged(const zel::platform::Event& event) override;
    void mouseUp(const zel::platform::Event& event) override;
    void scrollWheel(const zel::platform::Event& event) override;
    void keyDown(const zel::platform::Event& event) override;
    void movedToWindow() override;

    // The window shown, not owned; cleared before the window goes.
    ZelWindow* handle = nullptr;

private:
    void sendButton(std::uint32_t message, const zel::platform::Event& event);
    zel::platform::View* view_ = nullptr;
};

// Called by a procedure handling WM_KEYDOWN: it did not use the key, so the view hands the
// event on (towards the host).
void ZelUnhandledNativeKey();
