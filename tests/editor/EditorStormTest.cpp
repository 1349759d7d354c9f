// The storm (StormFixture.h) on X11: real X input through XTest against the built bundle's
// editor in a host window on the private Xvfb. The storm's length:
//   ZTV_STORM_STEPS  how many actions (default 1000; 500 under AddressSanitizer, 300 under
//                    ThreadSanitizer)
#include "StormFixture.h"
#include "X11Host.h"

#include <X11/keysym.h>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

// Supplies the X11 side of the storm: the base class drives the run and calls these overrides to
// open, close and resize the editor, send input and read pixels back. Input goes to the X server
// over the test's own connection while the editor answers from the host's run loop, so requests
// are synced and the loop is run before an effect can show. The window and the view live from
// openWindow to closeWindow, and a close must leave nothing registered with the loop.
constexpr int kWidth = 390, kHeight = 573;
// The panel is taller than this screen: with the window at y 0, its rows 480 to 572 lie below the
// edge, out of the pointer's reach.
constexpr int kScreenWidth = 640, kScreenHeight = 480; // the fixture's Xvfb screen

class EditorStorm : public StormFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.ok());
        // Button state lives in the X server, not in this process, so a button still held from
        // earlier would turn the first move into a drag.
        input.releaseButtons();
        host->resize = [this](IPlugView* v, ViewRect* r) {
            const std::uint32_t size[] = {static_cast<std::uint32_t>(r->getWidth()),
                                          static_cast<std::uint32_t>(r->getHeight())};
            xcb_configure_window(input.connection(), window,
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            // The editor has a connection of its own, so the server must have the new window size
            // before onSize lets the view react to it.
            input.sync();
            return v->onSize(r);
        };
        StormFixture::SetUp();
    }

    void TearDown() override {
        StormFixture::TearDown();
        // Counted on the loop itself once the base class has finished, so it covers more than the
        // checks in closed(), which ask the host.
        EXPECT_EQ(loop.handlerCount(), 0u);
        EXPECT_EQ(loop.timerCount(), 0u);
    }

    void openWindow() override {
        window = createHostWindow(input, 0, 0, kWidth, kHeight);
        view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->setFrame(host), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)),
                                 kPlatformTypeX11EmbedWindowID),
                  kResultOk);
    }

    void closeWindow() override {
        // The view is removed while its frame, which gives it the run loop, and its parent window
        // still exist.
        EXPECT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view = nullptr;
        xcb_destroy_window(input.connection(), window);
        input.sync();
        window = 0;
    }

    void closed() override {
        EXPECT_EQ(host->handlerCount(), 0u) << "left with the run loop after a close";
        EXPECT_EQ(host->timerCount(), 0u) << "left with the run loop after a close";
        EXPECT_EQ(host->heldCount(), 0u) << "left with the run loop after a close";
    }

    std::uint32_t pixel(int x, int y) override { return input.pixel(window, x, y); }

    void pump() override {
        input.sync();
        // The condition is never met, so the loop runs for the full 3 ms.
        host->runUntil([] { return false; }, 0.003);
    }
    bool runUntil(const std::function<bool()>& done, double seconds) override {
        return host->runUntil(done, seconds);
    }

    std::pair<int, int> screenSize() const override { return {kScreenWidth, kScreenHeight}; }
    // The host window is at the root's top-left.
    void moveTo(int x, int y) override { input.moveTo(x, y); }
    void press() override { input.press(); }
    void release() override { input.release(); }
    void releaseButtons() override { input.releaseButtons(); }
    void clickButton(int button) override { input.click(static_cast<std::uint8_t>(button)); }
    void wheel(bool up, Modifier held) override {
        // X reports a wheel notch as a click of button 4 (up) or 5 (down), so a modifier has to be
        // a real key held around that click. Down with control gives Control pressed, button 5
        // clicked, Control released; 0 means no key.
        const std::uint32_t key = held == Modifier::shift     ? XK_Shift_L
                                  : held == Modifier::control ? XK_Control_L
                                                              : 0;
        if (key)
            input.fake(XCB_KEY_PRESS, input.keycode(key));
        input.click(up ? 4 : 5);
        if (key)
            input.fake(XCB_KEY_RELEASE, input.keycode(key));
    }
    void doubleClick() override {
        input.click();
        input.click();
    }
    void tapKey(int which) override {
        // The index is not checked: it must lie between 0 and kKeys - 1.
        static constexpr std::uint32_t keys[kKeys] = {XK_Return, XK_Tab, XK_Escape,
                                                      XK_a,      XK_Up,  XK_space};
        input.tap(keys[which]);
    }
    void focus(Focus where) override {
        const std::vector<xcb_window_t> inner = childWindows(input, window);
        // With this target, keys go to the window under the pointer. It stays in force for a focus
        // that is neither host nor editor.
        xcb_window_t target = XCB_INPUT_FOCUS_POINTER_ROOT;
        if (where == Focus::host)
            target = window;
        else if (where == Focus::editor)
            target = inner.empty() ? window : inner[0];
        // If the focused window is later unmapped or destroyed, the focus reverts to the pointer
        // root instead of to nothing.
        xcb_set_input_focus(input.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, target,
                            XCB_CURRENT_TIME);
    }
    void hideAndShow() override {
        xcb_unmap_window(input.connection(), window);
        // Running the loop here lets the editor handle the unmapping before the window is mapped
        // again.
        pump();
        xcb_map_window(input.connection(), window);
        input.sync();
    }

    XTestInput input;
    TestRunLoop loop;
    // Built on the loop, so it must be declared after it; members are destroyed in reverse order.
    IPtr<X11Host> host = owned(new X11Host(loop));
    xcb_window_t window = 0;
};

TEST_F(EditorStorm, EveryGestureIsWholeAndThePanelComesBackAfterEveryReopenAndRemap) {
    run(ZTV_STORM_DEFAULT_STEPS);
}

} // namespace
} // namespace trv::vst3::test
