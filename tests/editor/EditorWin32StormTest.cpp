// The storm (StormFixture.h) on Win32 under Wine: the user's input posted to the windows as the
// system would deliver it (PostedInput), against the built bundle's editor in a top-level
// window of the host. The storm's length: ZTV_STORM_STEPS (default 300, a short run for CI).
#include "StormFixture.h"
#include "Win32Host.h"

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

// Supplies the Win32 side of the storm: the base class drives the run, and these overrides turn
// its actions into window calls and posted messages. Posted input waits in the thread's queue
// until pump or runUntil dispatches it, so an action has no effect before then. Each openWindow
// makes a new host window and a new input object bound to it, and after a close the thread's
// window count must be back at its starting value.
constexpr int kWidth = 390, kHeight = 573;

class EditorStorm : public StormFixture {
protected:
    void SetUp() override {
        host->resize = [this](IPlugView* v, ViewRect* r) {
            // The flags keep position, stacking order and activation, so the zeros are ignored and
            // only the size changes.
            SetWindowPos(window, nullptr, 0, 0, r->getWidth(), r->getHeight(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return v->onSize(r);
        };
        // Taken before the base class starts, so that no window opened by the storm is part of the
        // baseline closed() compares with.
        windows = threadWindowCount();
        StormFixture::SetUp();
    }

    void openWindow() override {
        window = createHostWindow(0, 0, kWidth, kHeight);
        ASSERT_NE(window, nullptr) << "no window: Wine needs a display (scripts/test.sh --windows)";
        input = std::make_unique<PostedInput>(window);
        view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->setFrame(host), kResultOk);
        ASSERT_EQ(view->attached(window, kPlatformTypeHWND), kResultOk);
    }

    void closeWindow() override {
        // DestroyWindow also destroys child windows, so the view is removed first, while its own
        // window still exists.
        EXPECT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view = nullptr;
        DestroyWindow(window);
        window = nullptr;
    }

    // The host's window and everything in it gone.
    void closed() override { EXPECT_EQ(threadWindowCount(), windows) << "windows left"; }

    std::uint32_t pixel(int x, int y) override { return windowPixel(window, x, y); }
    // The namespace is needed because the member hides the free function of the same name.
    void pump() override { test::pump(0.003); }
    bool runUntil(const std::function<bool()>& done, double seconds) override {
        // Without the namespace this would call itself forever, since the member takes the same
        // arguments.
        return test::runUntil(done, seconds);
    }
    std::pair<int, int> screenSize() const override {
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    void moveTo(int x, int y) override { input->moveTo(x, y); }
    void press() override { input->press(); }
    void release() override { input->release(); }
    void releaseButtons() override {
        // There is no input object until the first openWindow, so a release before that does
        // nothing.
        if (input)
            input->release();
    }
    void clickButton(int button) override { input->clickButton(button); }
    void wheel(bool up, Modifier held) override {
        // The modifier travels as a flag with the wheel message, so no key is pressed: down with
        // shift is -1 with MK_SHIFT.
        input->wheel(up ? 1 : -1, held == Modifier::shift     ? MK_SHIFT
                                  : held == Modifier::control ? MK_CONTROL
                                                              : 0);
    }
    void doubleClick() override { input->doubleClick(); }
    void tapKey(int which) override {
        // A letter's virtual-key code is its capital character, so 'A' is the plain A key without
        // Shift.
        static constexpr UINT keys[kKeys] = {VK_RETURN, VK_TAB, VK_ESCAPE, 'A', VK_UP, VK_SPACE};
        input->tap(keys[which]);
    }
    void focus(Focus where) override {
        // SetFocus takes windows of the calling thread only. With a null window, which GetWindow
        // also returns when there is no child, no window has the keyboard focus.
        SetFocus(where == Focus::host     ? window
                 : where == Focus::editor ? GetWindow(window, GW_CHILD)
                                          : nullptr);
    }
    void hideAndShow() override {
        ShowWindow(window, SW_HIDE);
        // Lets the editor handle messages while hidden, before the window is shown again.
        pump();
        ShowWindow(window, SW_SHOW);
    }

    IPtr<Win32Host> host = owned(new Win32Host());
    HWND window = nullptr;
    std::unique_ptr<PostedInput> input;
    int windows = 0;
};

TEST_F(EditorStorm, EveryGestureIsWholeAndThePanelComesBackAfterEveryReopenAndRemap) {
    run(ZTV_STORM_DEFAULT_STEPS);
}

} // namespace
} // namespace trv::vst3::test
