// The Win32 back end for real, under Wine in the Windows job: a top-level window of the test's
// own stands for the host's, and messages are posted to the views' windows as the system would
// post them (Wine's synthetic input is unreliable with modifiers and captures, see the README).
#include "zel/platform/Win32ViewService.h"
#include "RecordingDelegate.h"
#include "Win32TestWindows.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using namespace zel::platform;
using namespace zel::platform::test;

namespace {

constexpr int kHostWidth = 320;
constexpr int kHostHeight = 240;
// Must match the WHITE_BRUSH of the host's window class, since tests compare pixels beside the
// view with it.
constexpr std::uint32_t kHostBackground = 0xFFFFFF;

// The key messages that reached the host's window.
std::vector<MSG> hostKeys;

// Records key presses and swallows them, so that DefWindowProcW does not act on a system key. Time
// and pointer position are left zero in the record; the tests compare the window, the message and
// its two parameters.
LRESULT CALLBACK hostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        hostKeys.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers the class on the first call and remembers the outcome, because registering the same
// name again in the process would fail. On failure it returns null, which makeHostWindow turns
// into a null window.
const wchar_t* hostClass() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = hostProcedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"ZelTestHost";
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? L"ZelTestHost" : nullptr;
}

// Packs client coordinates the way mouse messages carry them. The casts keep the low 16 bits, so a
// negative coordinate survives: -20 becomes 0xFFEC, which reads as -20 again when the half is
// taken as signed.
LPARAM at(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

void fill(Context* ctx, Rect rect, const double rgba[4]) {
    ColorSpace* space = createDeviceRGBColorSpace();
    Color* colour = createColor(space, rgba);
    setFillColor(ctx, colour);
    fillRect(ctx, rect);
    release(colour);
    release(space);
}

constexpr double kRed[4] = {1, 0, 0, 1};
constexpr double kGreen[4] = {0, 1, 0, 1};

// A top-level window at the screen's top-left with the service inside it, and one view at
// (10, 10) of 100 by 80.
class Win32ServiceTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test's body but not TearDown, which is why TearDown checks
    // the service and the host for null. The closing pump lets the messages of window creation and
    // the first paint pass before a test starts counting.
    void SetUp() override {
        hostKeys.clear();
        host = makeHostWindow(0, 0);
        ASSERT_NE(host, nullptr) << "no window: Wine needs a display (scripts/test.sh --windows)";
        service = Win32ViewService::create();
        ASSERT_NE(service, nullptr);
        hostView = service->createHostView(host);
        ASSERT_NE(hostView, nullptr);
        view = service->createView(Rect{{10, 10}, {100, 80}}, &delegate);
        service->addSubview(hostView, view);
        pump(0.15);
    }

    // Goes from the inside out: views, then their service, then the host's window. A test that has
    // already released its view sets the pointer to null, and one that has reset the service skips
    // the releases altogether.
    void TearDown() override {
        if (service) {
            service->release(view);
            service->release(hostView);
            service.reset();
        }
        if (host)
            DestroyWindow(host);
        pump(0.05);
    }

    // The popup style has no frame, so the client area starts at the window's own corner: for a
    // host at (0, 0), host coordinates are also screen coordinates. The window is brought to the
    // foreground because the tests of focus and real input depend on it.
    static HWND makeHostWindow(int x, int y) {
        if (!hostClass())
            return nullptr;
        HWND hwnd =
            CreateWindowExW(0, hostClass(), L"host", WS_POPUP | WS_VISIBLE, x, y, kHostWidth,
                            kHostHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd) {
            UpdateWindow(hwnd);
            SetForegroundWindow(hwnd);
        }
        return hwnd;
    }

    HWND viewWindow(const View* v) const { return static_cast<HWND>(service->windowHandle(v)); }
    // Queues the message rather than sending it: the delegate hears of it once a message loop
    // runs, so a test has to wait before it looks at the events.
    void post(UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessageW(viewWindow(view), message, wParam, lParam);
    }
    // The count is a total since the events were last cleared, not a number of new ones. It
    // returns false after runUntil's default five seconds.
    bool waitForEvents(std::size_t count) {
        return runUntil([&] { return delegate.events.size() >= count; });
    }

    HWND host = nullptr;
    std::unique_ptr<Win32ViewService> service;
    View* hostView = nullptr;
    View* view = nullptr;
    // Stands before the delegate, which is given its address: members are built in this order and
    // destroyed in reverse, so the log outlives its user.
    std::vector<std::string> log;
    RecordingDelegate delegate{"view", &log};
};

TEST_F(Win32ServiceTest, ViewsAreChildWindowsOfTheHostsWindowUntilReleased) {
    EXPECT_EQ(childWindowCount(host), 1);
    EXPECT_EQ(GetParent(viewWindow(view)), host);
    RECT r{};
    GetWindowRect(viewWindow(view), &r);
    // The window's rectangle comes in screen coordinates; treating it as two points moves both
    // corners into the host's client space, where the view was placed.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 80);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(viewWindow(view), GWL_STYLE));
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              DWORD(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));

    RecordingDelegate innerDelegate("inner");
    View* inner = service->createView(Rect{{5, 5}, {20, 20}}, &innerDelegate);
    EXPECT_EQ(childWindowCount(host), 1); // in no tree: not in the host's window
    service->addSubview(view, inner);
    EXPECT_EQ(childWindowCount(host), 2);
    EXPECT_EQ(GetParent(viewWindow(inner)), viewWindow(view));
    service->removeFromSuperview(inner);
    EXPECT_EQ(childWindowCount(host), 1);
    service->addSubview(view, inner);
    EXPECT_EQ(service->window(inner), service->window(view));

    service->release(view); // its subview's window stays, out of the host's
    view = nullptr;
    EXPECT_EQ(childWindowCount(host), 0);
    service->release(inner);
    EXPECT_FALSE(IsWindow(viewWindow(inner)));
}

TEST_F(Win32ServiceTest, DrawnPixelsReachTheWindowAndOnlyWhatChangedIsCopied) {
    bool greenCorner = false;
    delegate.onDraw = [&](Context* ctx) {
        fill(ctx, Rect{{0, 0}, {100, 80}}, kRed);
        if (greenCorner)
            fill(ctx, Rect{{0, 0}, {10, 10}}, kGreen); // the top-left: the view is y-down
    };
    service->setNeedsDisplay(view);
    // Host (60, 50) is the view's (50, 40), its middle. The next two points lie outside it: (5, 5)
    // before its origin at (10, 10), and x = 111 past its right edge at 10 + 100 = 110.
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0xFF0000u; }));
    EXPECT_EQ(windowPixel(host, 5, 5), kHostBackground);
    EXPECT_EQ(windowPixel(host, 111, 50), kHostBackground);

    // Paint over the window behind the service's back: a new frame that changes only the
    // corner copies only the corner.
    HDC dc = GetDC(viewWindow(view));
    // Blue goes straight to the window, so the service's own buffer still holds red. The
    // difference shows later which pixels were copied.
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    ReleaseDC(viewWindow(view), dc);
    ASSERT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0x0000FFu; }));
    greenCorner = true;
    service->setNeedsDisplay(view);
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 15, 15) == 0x00FF00u; }));
    // The new frame painted this spot red again, but red is what the last frame had there, so
    // nothing was copied over the blue.
    EXPECT_EQ(windowPixel(host, 60, 50), 0x0000FFu);

    // What the system lost comes back from the back buffer, without a draw.
    const int draws = delegate.draws;
    // Asks for a repaint through the system instead of setNeedsDisplay: red replaces the blue
    // while the delegate's draw count stays the same.
    InvalidateRect(viewWindow(view), nullptr, FALSE);
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0xFF0000u; }));
    EXPECT_EQ(delegate.draws, draws);
}

TEST_F(Win32ServiceTest, OpaqueViewsDrawOverTheirLastFrame) {
    delegate.opaque = true;
    bool whole = true;
    delegate.onDraw = [&](Context* ctx) {
        fill(ctx, whole ? Rect{{0, 0}, {100, 80}} : Rect{{0, 0}, {10, 10}}, whole ? kRed : kGreen);
    };
    service->setNeedsDisplay(view);
    ASSERT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0xFF0000u; }));
    // From here on the delegate paints just the green corner, so whatever shows elsewhere was left
    // by an earlier frame or by clearing.
    whole = false;
    service->setNeedsDisplay(view);
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 15, 15) == 0x00FF00u; }));
    EXPECT_EQ(windowPixel(host, 60, 50), 0xFF0000u); // not cleared first

    delegate.opaque = false;
    service->setNeedsDisplay(view);
    // The same corner-only drawing, now in a view that is not opaque: the old red is cleared
    // first, and the uncovered part shows as black, not as the host's white.
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0x000000u; }));
}

TEST_F(Win32ServiceTest, ClicksCountAndCarryLocationAndModifiers) {
    post(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(20, 30));
    post(WM_LBUTTONUP, MK_SHIFT, at(20, 30));
    // Windows reports the second press of a pair with this message, in place of a button-down. The
    // third press is a plain button-down again, so its count of 3 has to come from the service's
    // own tracking.
    post(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, at(21, 30));
    post(WM_LBUTTONUP, 0, at(21, 30));
    post(WM_LBUTTONDOWN, MK_LBUTTON, at(21, 31));
    post(WM_LBUTTONUP, 0, at(21, 31));
    ASSERT_TRUE(waitForEvents(6));
    const auto& e = delegate.events;
    EXPECT_EQ(e[0].type, EventType::mouseDown);
    EXPECT_EQ(e[0].clickCount, 1);
    EXPECT_EQ(e[0].locationInWindow.x, 30); // in the host view's space
    EXPECT_EQ(e[0].locationInWindow.y, 40);
    EXPECT_EQ(e[0].modifierFlags & (kShiftKeyMask | kControlKeyMask), kShiftKeyMask);
    EXPECT_EQ(e[1].type, EventType::mouseUp);
    EXPECT_EQ(e[2].clickCount, 2);
    EXPECT_EQ(e[2].modifierFlags & (kShiftKeyMask | kControlKeyMask), kControlKeyMask);
    EXPECT_EQ(e[4].clickCount, 3); // within the double-click time and distance again

    delegate.events.clear();
    // Blocks past the double-click time without moving the pointer, so that time alone makes the
    // next press a first click again.
    Sleep(GetDoubleClickTime() + 50);
    post(WM_LBUTTONDOWN, MK_LBUTTON, at(21, 31));
    post(WM_LBUTTONUP, 0, at(21, 31));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(delegate.events[0].clickCount, 1);
}

TEST_F(Win32ServiceTest, ADragHoldsThePointerAndSkipsMovesThatGoNowhere) {
    post(WM_MOUSEMOVE, 0, at(20, 30)); // no button: no drag
    post(WM_LBUTTONDOWN, MK_LBUTTON, at(20, 30));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(GetCapture(), viewWindow(view));
    post(WM_MOUSEMOVE, MK_LBUTTON, at(20, 30));   // what Wine sends after a press
    post(WM_MOUSEMOVE, MK_LBUTTON, at(150, -20)); // outside the view, still its drag
    post(WM_LBUTTONUP, 0, at(150, -20));
    // Five messages give three events: the move without a button and the move to the pressed spot
    // are dropped. The view's origin is added to what remains, so (150, -20) arrives as (160,
    // -10).
    ASSERT_TRUE(waitForEvents(3));
    const auto& e = delegate.events;
    EXPECT_EQ(e[1].type, EventType::mouseDragged);
    EXPECT_EQ(e[1].locationInWindow.x, 160);
    EXPECT_EQ(e[1].locationInWindow.y, -10);
    EXPECT_EQ(e[2].type, EventType::mouseUp);
    EXPECT_EQ(GetCapture(), nullptr);
    // Letting go of the capture sends the window a message of its own; the wait gives a second
    // mouseUp time to show up if that message caused one.
    pump(0.05);
    EXPECT_EQ(delegate.events.size(), 3u); // nothing from the capture's end
}

// Through the system's input: the pointer leaves the view in the middle of the drag, which
// still reaches the view. Wine wants the pointer at rest for a moment before a button changes.
TEST_F(Win32ServiceTest, ARealDragFollowsThePointerOutOfTheView) {
    // Absolute mouse input runs from 0 to 65535 across the primary screen, so pixel 0 maps to 0
    // and the last pixel, width - 1, to 65535. The host stands at the screen's corner, so the
    // pixels given here are also host coordinates.
    auto send = [](DWORD flags, int x, int y) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof input);
        pump(0.05);
    };
    send(MOUSEEVENTF_MOVE, 40, 50); // the view's (30, 40)
    send(MOUSEEVENTF_LEFTDOWN, 40, 50);
    send(MOUSEEVENTF_MOVE, 200, 150);
    send(MOUSEEVENTF_LEFTUP, 200, 150);
    // Waits for the final mouseUp and not for a number of events, since the system decides how
    // many moves it delivers.
    ASSERT_TRUE(runUntil([&] {
        return !delegate.events.empty() && delegate.events.back().type == EventType::mouseUp;
    }));
    const auto& e = delegate.events;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front().type, EventType::mouseDown);
    EXPECT_EQ(e.front().locationInWindow.x, 40);
    EXPECT_EQ(e.front().locationInWindow.y, 50);
    // Covers what lies between the first and the last event; the bounds also keep the press and
    // the release out of the check.
    for (std::size_t i = 1; i + 1 < e.size(); ++i)
        EXPECT_EQ(e[i].type, EventType::mouseDragged);
    EXPECT_EQ(e[e.size() - 2].locationInWindow.x, 200);
    EXPECT_EQ(e[e.size() - 2].locationInWindow.y, 150);
    EXPECT_EQ(e.back().locationInWindow.x, 200);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Win32ServiceTest, CaptureTakenAwayEndsTheDrag) {
    post(WM_LBUTTONDOWN, MK_LBUTTON, at(20, 30));
    post(WM_MOUSEMOVE, MK_LBUTTON, at(25, 30));
    ASSERT_TRUE(waitForEvents(2));
    // Taking the capture for another window makes the system tell the view's window that it lost
    // it. No button-up was posted, so the mouseUp comes from the service, at the last drag
    // position: 25 + 10 = 35.
    SetCapture(host);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(delegate.events[2].type, EventType::mouseUp);
    EXPECT_EQ(delegate.events[2].locationInWindow.x, 35);
    ReleaseCapture();
}

TEST_F(Win32ServiceTest, TheWheelGoesToTheViewUnderThePointerInNotches) {
    RecordingDelegate innerDelegate("inner");
    View* inner = service->createView(Rect{{50, 40}, {30, 30}}, &innerDelegate);
    service->addSubview(view, inner);
    pump(0.15);
    // Wheel messages carry screen coordinates, unlike the button and move messages, so both points
    // are converted before posting. Inner's (5, 6) plus its origin (50, 40) and the view's (10,
    // 10) gives the expected (65, 56).
    POINT overInner{5, 6};
    ClientToScreen(viewWindow(inner), &overInner);
    POINT overView{20, 30};
    ClientToScreen(viewWindow(view), &overView);
    // Windows gives the wheel to the focus, whichever view is under the pointer.
    post(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WHEEL_DELTA), MAKELPARAM(overInner.x, overInner.y));
    // The high word holds the signed distance. The cast keeps its 16 bits, and two notches of 120
    // towards the user come out as -2.0.
    post(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)),
         MAKELPARAM(overView.x, overView.y));
    ASSERT_TRUE(
        runUntil([&] { return innerDelegate.events.size() == 1 && delegate.events.size() == 1; }));
    const Event& up = innerDelegate.events[0];
    EXPECT_EQ(up.type, EventType::scrollWheel);
    EXPECT_EQ(up.scrollingDeltaY, 1.0);
    EXPECT_FALSE(up.hasPreciseScrollingDeltas);
    EXPECT_EQ(up.locationInWindow.x, 65);
    EXPECT_EQ(up.locationInWindow.y, 56);
    EXPECT_EQ(up.modifierFlags & kShiftKeyMask, kShiftKeyMask);
    EXPECT_EQ(delegate.events[0].scrollingDeltaY, -2.0);
    EXPECT_EQ(delegate.events[0].locationInWindow.x, 30);
    // Released here because its delegate is a local of this test and is gone before TearDown runs.
    service->release(inner);
}

TEST_F(Win32ServiceTest, KeysReachTheFirstResponderAndUnusedOnesGoBackToTheHost) {
    ASSERT_TRUE(service->makeFirstResponder(service->window(view), view));
    EXPECT_EQ(GetFocus(), viewWindow(view));
    struct Case {
        WPARAM key;
        std::uint16_t code;
    };
    const Case cases[] = {{VK_RETURN, kKeyReturn}, {VK_TAB, kKeyTab},
                          {VK_SPACE, kKeySpace},   {VK_BACK, kKeyBackspace},
                          {VK_ESCAPE, kKeyEscape}, {VK_HOME, kKeyHome},
                          {VK_PRIOR, kKeyPageUp},  {VK_DELETE, kKeyForwardDelete},
                          {VK_END, kKeyEnd},       {VK_NEXT, kKeyPageDown},
                          {VK_LEFT, kKeyLeft},     {VK_RIGHT, kKeyRight},
                          {VK_DOWN, kKeyDown},     {VK_UP, kKeyUp},
                          {'A', kKeyOther}};
    for (const Case& c : cases)
        post(WM_KEYDOWN, c.key, 1);
    // Bit 30 says that the key was already down before this message, which is what marks a repeat;
    // the presses above leave it clear.
    post(WM_KEYDOWN, VK_LEFT, 1 | (1 << 30)); // held down: a repeat
    ASSERT_TRUE(waitForEvents(std::size(cases) + 1));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(delegate.events[i].keyCode, cases[i].code) << "virtual key " << cases[i].key;
        EXPECT_FALSE(delegate.events[i].isARepeat);
    }
    EXPECT_TRUE(delegate.events.back().isARepeat);

    // A key message does not say whether shift or control is held, and posted messages do not
    // change the thread's key state, so the state is set by hand: 0x80 means down. It has to stay
    // set until the event has arrived, and is cleared afterwards so that later keys are not
    // affected.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    post(WM_SYSKEYDOWN, 'K', 0x20250001);
    ASSERT_TRUE(waitForEvents(std::size(cases) + 2));
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    const Event key = delegate.events.back();
    EXPECT_EQ(key.modifierFlags & (kShiftKeyMask | kControlKeyMask),
              kShiftKeyMask | kControlKeyMask);

    hostKeys.clear();
    // The host has to get the message just as it was posted to the view, with the same kind, key
    // and lParam; the window is the one thing that differs.
    service->passKeyDown(view, key);
    ASSERT_TRUE(runUntil([] { return !hostKeys.empty(); }));
    EXPECT_EQ(hostKeys[0].hwnd, host);
    EXPECT_EQ(hostKeys[0].message, UINT(WM_SYSKEYDOWN));
    EXPECT_EQ(hostKeys[0].wParam, WPARAM('K'));
    EXPECT_EQ(hostKeys[0].lParam, LPARAM(0x20250001));
}

TEST_F(Win32ServiceTest, FocusDrivesTheFirstResponder) {
    SetFocus(viewWindow(view));
    EXPECT_EQ(service->firstResponder(service->window(view)), view);
    EXPECT_NE(std::find(log.begin(), log.end(), "view become"), log.end());
    int resigned = 0;
    ObserverToken* token = service->addObserver(Notification::windowDidResignKey,
                                                service->window(view), [&] { ++resigned; });
    // The view loses first responder, but the focus stays within the same top-level window, so no
    // resign-key notification is sent.
    SetFocus(host); // still the host's top-level window
    EXPECT_EQ(service->firstResponder(service->window(view)), nullptr);
    EXPECT_EQ(log.back(), "view resign");
    EXPECT_EQ(resigned, 0);

    ASSERT_TRUE(service->makeFirstResponder(service->window(view), view));
    EXPECT_EQ(GetFocus(), viewWindow(view));
    HWND other = makeHostWindow(400, 0);
    SetFocus(other); // another top-level window
    // One notification in total: the earlier move to the host did not count, and the move to
    // another top-level window did.
    EXPECT_EQ(resigned, 1);
    DestroyWindow(other);

    ASSERT_TRUE(service->makeFirstResponder(service->window(view), view));
    ASSERT_TRUE(service->makeFirstResponder(service->window(view), nullptr));
    EXPECT_EQ(GetFocus(), host); // given back
    // The observer writes to a local of this test, so it must be gone before the test returns.
    service->removeObserver(token);
}

TEST_F(Win32ServiceTest, TimersFireFromTheMessageLoopUntilInvalidatedFromInside) {
    int ticks = 0;
    Timer* timer = nullptr;
    // The callback captures the variable, not its value, so by the third tick it sees the handle
    // assigned here. Ticks come from the message loop, which does not run before the assignment is
    // done.
    timer = service->scheduleRepeatingTimer(0.005, [&] {
        if (++ticks == 3)
            service->invalidate(timer);
    });
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(runUntil([&] { return ticks == 3; }));
    // Twenty intervals of 5 ms: a timer that was still alive would have moved the count past 3.
    pump(0.1);
    EXPECT_EQ(ticks, 3);
}

TEST_F(Win32ServiceTest, TheMainThreadIsTheOneThatMadeTheService) {
    EXPECT_TRUE(service->isMainThread());
    bool elsewhere = true;
    // Starts as true, so a false result must have been written by the other thread; the join makes
    // sure that it was, before it is read.
    std::thread([&] { elsewhere = service->isMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST_F(Win32ServiceTest, HidingTheHostTakesTheViewsOutOfTheirWindowAndShowingPaintsAgain) {
    delegate.onDraw = [&](Context* ctx) {
        fill(ctx, Rect{{0, 0}, {100, 80}}, kRed);
    };
    service->setNeedsDisplay(view);
    ASSERT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0xFF0000u; }));
    Window* before = service->window(view);
    ShowWindow(host, SW_HIDE);
    // While the host is hidden the view reports no window, although it was not removed from its
    // superview.
    EXPECT_TRUE(runUntil([&] { return service->window(view) == nullptr; }));
    EXPECT_EQ(log.back(), "view moved");
    const int draws = delegate.draws;
    // Shows the host without activating it. The test does not call setNeedsDisplay again, so the
    // new draw comes from the showing itself, and the view gets the same window object back.
    ShowWindow(host, SW_SHOWNA);
    EXPECT_TRUE(
        runUntil([&] { return service->window(view) == before && delegate.draws > draws; }));
    EXPECT_TRUE(runUntil([&] { return windowPixel(host, 60, 50) == 0xFF0000u; }));
}

TEST_F(Win32ServiceTest, TwoServicesSideBySideAndReleasingOneLeavesTheOtherWorking) {
    // Placed right below the first host, which is 240 high, so that neither covers the other when
    // screen pixels are read.
    HWND secondHost = makeHostWindow(0, 240);
    ASSERT_NE(secondHost, nullptr);
    auto second = Win32ViewService::create();
    ASSERT_NE(second, nullptr);
    View* secondHostView = second->createHostView(secondHost);
    RecordingDelegate secondDelegate("second");
    secondDelegate.onDraw = [&](Context* ctx) {
        fill(ctx, Rect{{0, 0}, {50, 50}}, kGreen);
    };
    View* secondView = second->createView(Rect{{20, 20}, {50, 50}}, &secondDelegate);
    second->addSubview(secondHostView, secondView);
    int ticks = 0;
    ASSERT_NE(second->scheduleRepeatingTimer(0.01, [&] { ++ticks; }), nullptr);

    // The first service goes while the second still has a view, a timer and a window. The checks
    // after it show that ticks, painting and mouse input of the second do not depend on the first.
    service->release(view);
    service->release(hostView);
    view = hostView = nullptr;
    service.reset();
    EXPECT_EQ(childWindowCount(host), 0);

    EXPECT_TRUE(runUntil([&] { return ticks >= 2; }));
    // The second host's (40, 40) is the middle of its view: 20 for the origin and 20 inside the 50
    // by 50 square.
    EXPECT_TRUE(runUntil([&] { return windowPixel(secondHost, 40, 40) == 0x00FF00u; }));
    PostMessageW(static_cast<HWND>(second->windowHandle(secondView)), WM_LBUTTONDOWN, MK_LBUTTON,
                 at(1, 2));
    EXPECT_TRUE(runUntil([&] { return secondDelegate.events.size() == 1; }));
    // The module's window class is still there for new views.
    RecordingDelegate thirdDelegate("third");
    View* third = second->createView(Rect{{0, 0}, {5, 5}}, &thirdDelegate);
    EXPECT_NE(second->windowHandle(third), nullptr);

    second->release(third);
    second->release(secondView);
    second->release(secondHostView);
    // Reset by hand because the service is declared before the delegates and the tick count, and
    // would otherwise be destroyed after them.
    second.reset();
    EXPECT_EQ(childWindowCount(secondHost), 0);
    DestroyWindow(secondHost);
}

TEST_F(Win32ServiceTest, ReleasingTheServiceLeavesNoWindowBehind) {
    RecordingDelegate innerDelegate("inner");
    View* inner = service->createView(Rect{{5, 5}, {20, 20}}, &innerDelegate);
    service->addSubview(view, inner);
    View* loose = service->createView(Rect{{0, 0}, {20, 20}}, &innerDelegate);
    // Taken now, since the service cannot be asked once it is gone. This view is in no tree, so
    // counting the host's children would not notice if its window were left behind.
    HWND looseWindow = viewWindow(loose);
    ASSERT_EQ(childWindowCount(host), 2);
    service.reset(); // views not released first
    EXPECT_EQ(childWindowCount(host), 0);
    EXPECT_FALSE(IsWindow(looseWindow));
}

// The popup menu, answered from a timer while its loop runs.
class Win32PopupMenuTest : public Win32ServiceTest {
protected:
    // The font folder is set before the service exists, ahead of any text the menu draws. The tags
    // differ from the row numbers, so a row index returned by mistake would not pass for a tag.
    void SetUp() override {
        setBundledFontFolder(ZTV_TEST_FONTS_DIR);
        Win32ServiceTest::SetUp();
        menu = service->createMenu();
        service->addMenuItem(menu, u"One", 11, false);
        service->addMenuItem(menu, u"Two", 22, true);
        service->addMenuItem(menu, u"Three", 33, false);
    }
    void TearDown() override {
        service->release(menu);
        Win32ServiceTest::TearDown();
    }

    // Runs `act` with the menu's window from a timer, once, while the menu is up.
    bool popUp(std::function<void(HWND)> act, std::int64_t* tag) {
        Timer* timer = nullptr;
        timer = service->scheduleRepeatingTimer(0.05, [&, act] {
            ++ticks;
            if (ticks == 2) {
                HWND menuWindow = GetCapture();
                menuPixel = windowPixel(menuWindow, 10, 8); // above the first row's title
                act(menuWindow);
            }
            if (ticks > 20) {
                service->invalidate(timer);
                PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 1); // never stuck
            }
        });
        const bool chosen = service->popUpMenu(menu, Point{20, 30}, view, tag);
        service->invalidate(timer);
        return chosen;
    }

    Menu* menu = nullptr;
    int ticks = 0;
    std::uint32_t menuPixel = 0;
};

TEST_F(Win32PopupMenuTest, AClickOnAnItemChoosesItsTagWhileTimersKeepFiring) {
    std::int64_t tag = 0;
    const bool chosen = popUp(
        [](HWND menuWindow) {
            // Rows of 22 start 4 below the top edge, so 4 + 22 + 11 = 37 falls halfway down the
            // second one, whose tag is 22.
            const int row = 4 + 22 + 11; // the second row's middle
            PostMessageW(menuWindow, WM_MOUSEMOVE, 0, at(40, row));
            PostMessageW(menuWindow, WM_LBUTTONDOWN, MK_LBUTTON, at(40, row));
            PostMessageW(menuWindow, WM_LBUTTONUP, 0, at(40, row));
        },
        &tag);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(tag, 22);
    EXPECT_GE(ticks, 2);
    // Each shift picks one colour channel, which must lie from 246 to 250. An unreadable pixel is
    // all ones and fails, as its channels are 255.
    for (int shift : {0, 8, 16}) // the menu's light grey background, drawn
        EXPECT_NEAR(int(menuPixel >> shift & 0xFF), 248, 2) << std::hex << menuPixel;
    EXPECT_TRUE(delegate.events.empty()); // nothing reached the view
}

TEST_F(Win32PopupMenuTest, KeysChooseAndEscapeOrAClickOutsideDismisses) {
    std::int64_t tag = 0;
    EXPECT_TRUE(popUp(
        [](HWND menuWindow) {
            // No row is selected at first, so three presses walk through One and Two to Three, and
            // Return takes its tag, 33.
            PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 1);
        },
        &tag));
    EXPECT_EQ(tag, 33);
    ticks = 0;
    EXPECT_FALSE(
        popUp([](HWND menuWindow) { PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 1); }, &tag));
    ticks = 0;
    EXPECT_FALSE(popUp(
        [](HWND menuWindow) {
            // The point lies outside the menu's window, which still gets the click, as it would
            // while it holds the capture.
            PostMessageW(menuWindow, WM_LBUTTONDOWN, MK_LBUTTON, at(-30, -30));
            PostMessageW(menuWindow, WM_LBUTTONUP, 0, at(-30, -30));
        },
        &tag));
    // Gives messages left over from the closed menus, such as the button-up after the press
    // outside, time to be handled before checking that none reached the view.
    pump(0.05);
    EXPECT_TRUE(delegate.events.empty());
    // Neither dismissal wrote to the tag: it still holds the choice from the first menu.
    EXPECT_EQ(tag, 33);
}

} // namespace
