#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"

#include "Win32TestWindows.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace trv::vst3::test {

using zel::platform::test::childWindowCount;
using zel::platform::test::pump;
using zel::platform::test::runUntil;
using zel::platform::test::windowPixel;
using zel::platform::test::windowPixels;

// A host's editor frame, as Windows hosts offer it: no run loop, the editor runs on the thread's
// message loop, which the test pumps (`runUntil`).
class Win32Host final : public Steinberg::FObject, public Steinberg::IPlugFrame {
public:
    using tresult = Steinberg::tresult;

    // This host keeps its windows' size, unless a test handles the request in `resize`.
    tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override {
        return resize ? resize(view, rect) : Steinberg::kResultFalse;
    }
    std::function<tresult(Steinberg::IPlugView*, Steinberg::ViewRect*)> resize;

    OBJ_METHODS(Win32Host, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IPlugFrame)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

// A top-level window of the host at (x, y) on the screen, white where nothing covers it, shown.
HWND createHostWindow(int x, int y, int width, int height);

// The windows of this thread: top-level ones and all their descendants.
int threadWindowCount();

// The GDI objects alive in the process, found by asking for the type of every handle index.
// Wine's GetGuiResources answers 0, so this is how closes are checked for what they leave.
int liveGdiObjects();

// The pointer and keyboard of a user as the system would deliver them: mouse messages posted to
// the deepest window under the pointer (to the one that took the capture while the left button
// is down; to none where the pointer is over no window of the host), keys to the focus window.
// Points are in the host window `host`'s client area.
class PostedInput {
public:
    explicit PostedInput(HWND host) : host_(host) {}
    void moveTo(int x, int y, WPARAM keys = 0);
    // The left button, where the pointer is.
    void press(WPARAM keys = 0);
    void release(WPARAM keys = 0);
    void press(int x, int y) {
        moveTo(x, y);
        press();
    }
    void click(int x, int y) {
        press(x, y);
        release();
    }
    // A click of the middle (2) or right (3) button.
    void clickButton(int button);
    // A click, then a press the system took for the second of a double click, and its release.
    void doubleClick(WPARAM keys = 0);
    // `notches` of the wheel (positive: away from the user).
    void wheel(int notches, WPARAM keys = 0);
    void wheel(int x, int y, int notches) {
        moveTo(x, y);
        wheel(notches);
    }
    // A key pressed and released, to the focus window.
    void tap(UINT virtualKey);
    bool held() const { return held_; }

private:
    HWND target() const;
    void post(HWND window, UINT message, WPARAM wParam);

    HWND host_;
    POINT at_{};
    HWND captured_ = nullptr;
    bool held_ = false;
};

} // namespace trv::vst3::test
