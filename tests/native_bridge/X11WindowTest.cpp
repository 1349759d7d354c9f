/*
 * Runs the window calls against a real X server: faked input goes in, and the tests look at the
 * messages the procedure received and at pixels of the host window. The procedure stores what it
 * gets in a file-wide list and paints green, unless a flag tells it to draw nothing or to decline
 * keys. waitFor turns the event loop until a message is in that list. It also finds older entries,
 * so a test clears the list before it provokes a message of a kind that has already arrived.
 */
#include "X11Fixture.h"
#include "zel/native_bridge/ZelWindows.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"

#include <cstdlib>
#include <vector>

namespace {

struct Received {
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// The procedure is a plain function without access to the fixture, so it shares this state with
// the tests through globals, which SetUp resets for each test.
std::vector<Received> received;
bool declineKeys = false;
bool paintNothing = false;

LRESULT procedure(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    // The key is declined from inside its own delivery; the return value stays 0 either way.
    if (message == WM_KEYDOWN && declineKeys)
        ZelUnhandledNativeKey();
    if (message == WM_PAINT && paintNothing) {
        // The paint is still opened and closed, so it counts as done although no pixel is written.
        BeginPaint(window, nullptr);
        EndPaint(window, nullptr);
    } else if (message == WM_PAINT) {
        // Green over the whole client area, so that a screenshot shows the window.
        zel::platform::Context* context = ZelContext(BeginPaint(window, nullptr));
        zel::platform::ColorSpace* space = zel::platform::createDeviceRGBColorSpace();
        const double green[4] = {0, 1, 0, 1};
        zel::platform::Color* colour = zel::platform::createColor(space, green);
        zel::platform::setFillColor(context, colour);
        RECT r{};
        GetClientRect(window, &r);
        zel::platform::fillRect(context, {{0, 0}, {double(r.right), double(r.bottom)}});
        zel::platform::release(colour);
        zel::platform::release(space);
        EndPaint(window, nullptr);
    }
    return 0;
}

// A window of the layer at (20, 30), 150 by 100, inside the host's X11 window.
class X11WindowTest : public X11ServiceTest {
protected:
    void SetUp() override {
        X11ServiceTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so its failure has to
        // be checked here before service and hostView are used.
        ASSERT_FALSE(HasFatalFailure());
        received.clear();
        declineKeys = false;
        paintNothing = false;
        ZelSetViewService(service.get());
        WNDCLASSW wc{};
        wc.lpfnWndProc = &procedure;
        wc.lpszClassName = L"X11 window test";
        ASSERT_EQ(RegisterClassW(&wc), 1);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 20, 30, 150, 100,
                                 reinterpret_cast<ZelWindow*>(hostView), nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // The window and its class go while the service is still installed; the base tears down
        // its own part last.
        DestroyWindow(window);
        UnregisterClassW(L"X11 window test", nullptr);
        ZelSetViewService(nullptr);
        X11ServiceTest::TearDown();
    }

    // Waits for the message and returns its first arrival.
    bool waitFor(std::uint32_t message, Received* out = nullptr) {
        const bool arrived = loop.runUntil([&] {
            for (const Received& r : received)
                if (r.message == message) {
                    if (out)
                        *out = r;
                    return true;
                }
            return false;
        });
        return arrived;
    }

    ZelWindow* window = nullptr;
};

TEST_F(X11WindowTest, RealXEventsArriveAsMessages) {
    ASSERT_TRUE(waitFor(WM_PAINT));
    settle();
    // The host pixel (100, 80) lies inside the window, which spans 20 to 170 across and 30 to 130
    // down.
    EXPECT_EQ(input.pixel(hostWindow, 100, 80), 0x00FF00u);

    received.clear();
    moveTo(100, 80);
    fake(XCB_BUTTON_PRESS, 1);
    moveTo(112, 85);
    fake(XCB_BUTTON_RELEASE, 1);
    Received down{}, move{}, up{};
    ASSERT_TRUE(waitFor(WM_LBUTTONDOWN, &down));
    ASSERT_TRUE(waitFor(WM_MOUSEMOVE, &move));
    ASSERT_TRUE(waitFor(WM_LBUTTONUP, &up));
    EXPECT_EQ(down.wParam, MK_LBUTTON);
    // Positions are relative to the window at (20, 30): 100 - 20 = 80 and 80 - 30 = 50. The move
    // to 112 likewise gives 92.
    EXPECT_EQ(GET_X_LPARAM(down.lParam), 80);
    EXPECT_EQ(GET_Y_LPARAM(down.lParam), 50);
    // waitFor returns the first WM_MOUSEMOVE, and this must be the one with the button held: the
    // move before the press is expected to send none.
    EXPECT_EQ(move.wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(move.lParam), 92);
    EXPECT_EQ(up.wParam & MK_LBUTTON, 0u);

    // X reports a wheel turn upwards as button 4, and one notch arrives as a delta of 120.
    click(4);
    Received wheel{};
    ASSERT_TRUE(waitFor(WM_MOUSEWHEEL, &wheel));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), 120);

    SetTimer(window, 3, 20, nullptr);
    Received tick{};
    ASSERT_TRUE(waitFor(WM_TIMER, &tick));
    // The timer's id comes back in wParam.
    EXPECT_EQ(tick.wParam, 3u);
    KillTimer(window, 3);
}

// The window's painting covers its view, so nothing is cleared under it: a paint that leaves
// pixels out shows the last paint there, not black.
TEST_F(X11WindowTest, APaintThatDrawsNothingLeavesTheLastOneShowing) {
    ASSERT_TRUE(waitFor(WM_PAINT));
    settle();
    ASSERT_EQ(input.pixel(hostWindow, 100, 80), 0x00FF00u);
    paintNothing = true;
    // Without this the wait below would end at once on the first paint's message.
    received.clear();
    InvalidateRect(window, nullptr, 0);
    ASSERT_TRUE(waitFor(WM_PAINT));
    settle();
    EXPECT_EQ(input.pixel(hostWindow, 100, 80), 0x00FF00u);
}

TEST_F(X11WindowTest, KeysReachTheFocusedWindowAndDeclinedOnesTheHost) {
    // The host's own connection asks for key presses on its window, so that a key handed on by the
    // bridge can be seen there.
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(host, hostWindow, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests, so the new mask is pushed out before any key is sent.
    xcb_flush(host);
    SetFocus(window);
    ASSERT_TRUE(waitFor(WM_SETFOCUS));
    settle();

    tap(0xff0d); // Return, used
    Received key{};
    ASSERT_TRUE(waitFor(WM_KEYDOWN, &key));
    EXPECT_EQ(key.wParam, static_cast<WPARAM>(VK_RETURN));

    declineKeys = true;
    received.clear();
    tap(0xff52); // Up, declined
    ASSERT_TRUE(waitFor(WM_KEYDOWN, &key));
    EXPECT_EQ(key.wParam, static_cast<WPARAM>(VK_UP));
    bool handedOn = false;
    ASSERT_TRUE(loop.runUntil([&] {
        // Each turn of the loop empties the host's queue; the caller owns the events xcb returns
        // and must free them.
        while (xcb_generic_event_t* e = xcb_poll_for_event(host)) {
            // Sent events carry the high bit; the real key press went to the focused view.
            if ((e->response_type & 0x7F) == XCB_KEY_PRESS && (e->response_type & 0x80))
                handedOn = true;
            std::free(e);
        }
        return handedOn;
    }));
    SetFocus(nullptr);
}

} // namespace
