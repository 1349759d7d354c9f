/*
 * Sends synthetic platform events through the headless service and checks the Windows-style
 * messages that come out: button flags, packed coordinates, wheel deltas and key codes. It also
 * covers what surrounds delivery, namely key state, the foreground window, keys handed back to the
 * host, the paint context and cancelling on removal. Tests clear messages before the step they
 * measure and use onMessage to act or look while a message is being handled. Key events need a
 * focused window first, whereas mouse events find theirs by position.
 */
#include "WindowFixture.h"

#include "zel/platform/Context.h"

#include <cmath>
#include <limits>

using namespace zel::platform;

namespace {

using Strings = std::vector<std::string>;

constexpr std::uint64_t kShift = 0x20000, kControl = 0x40000, kOption = 0x80000,
                        kCommand = 0x100000;

TEST_F(WindowTest, ButtonFlagsMapShiftControlAndOptionButNotCommand) {
    ZelWindow* w = make("W");
    // The left button adds 1, Shift adds 4, and Control and Option share 8, so using both would
    // still add 8 once. Shift with Control is 1 + 4 + 8 = 0x0D on press. On release the button is
    // no longer down, which leaves 0x0C; Command adds nothing.
    const struct {
        std::uint64_t flags;
        WPARAM down, up;
    } cases[] = {
        {0, 0x0001, 0x0000},        {kShift, 0x0005, 0x0004},
        {kOption, 0x0009, 0x0008},  {kControl, 0x0009, 0x0008},
        {kCommand, 0x0001, 0x0000}, {kShift | kControl | kCommand, 0x000D, 0x000C},
    };
    for (const auto& c : cases) {
        messages.clear();
        send(event(EventType::mouseDown, 10, 10, c.flags));
        send(event(EventType::mouseUp, 10, 10, c.flags));
        const auto got = received(w);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
        EXPECT_EQ(got[0].wParam, c.down) << std::hex << c.flags;
        EXPECT_EQ(got[1].message, WM_LBUTTONUP);
        EXPECT_EQ(got[1].wParam, c.up) << std::hex << c.flags;
    }
}

TEST_F(WindowTest, KeyStateReportsTheModifiersOfTheLastEvent) {
    make("W");
    // Both start at values other than the expected ones, so the test fails if the handler never
    // runs.
    std::int16_t controlDuringClick = 0, altDuringClick = -1;
    onMessage = [&](const Message& m) {
        if (m.message == WM_LBUTTONDOWN) {
            controlDuringClick = GetKeyState(VK_CONTROL);
            altDuringClick = GetKeyState(0x12);
        }
    };
    send(event(EventType::mouseDown, 10, 10, kOption));
    // -32768 is the 16-bit value with only its top bit set, which marks a key as held. Option
    // reads as Control, and the other key stays up.
    EXPECT_EQ(controlDuringClick, -32768);
    EXPECT_EQ(altDuringClick, 0);
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);

    Event key = event(EventType::keyDown, 0, 0, kShift);
    key.keyCode = kKeyOther;
    // A key event goes to the focused window, so focus has to be set before sending.
    SetFocus(made[0]);
    send(key);
    EXPECT_EQ(GetKeyState(VK_SHIFT), -32768);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    // An event without flags clears the Shift left by the key event: the state is that of the
    // latest event, not a running tally.
    send(event(EventType::mouseUp, 10, 10, 0));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    SetFocus(nullptr);
}

TEST_F(WindowTest, DoubleAndTripleClicksArriveAsDoubleClickMessages) {
    make("W");
    log.clear();
    // A click count of 3 gives a second double-click message, and each press keeps its own
    // release.
    for (int clicks = 1; clicks <= 3; ++clicks) {
        send(event(EventType::mouseDown, 10, 10, 0, clicks));
        send(event(EventType::mouseUp, 10, 10, 0, clicks));
    }
    EXPECT_EQ(log, (Strings{"W WM_LBUTTONDOWN", "W WM_LBUTTONUP", "W WM_LBUTTONDBLCLK",
                            "W WM_LBUTTONUP", "W WM_LBUTTONDBLCLK", "W WM_LBUTTONUP"}));
}

TEST_F(WindowTest, DragsGoToTheCapturingWindowRelativeToItsView) {
    ZelWindow* a = make("A", nullptr, {{0, 0}, {100, 100}});
    ZelWindow* b = make("B", nullptr, {{200, 300}, {100, 100}});
    // B is pressed; A captures; the platform keeps delivering to B's view.
    onMessage = [&](const Message& m) {
        if (m.message == WM_LBUTTONDOWN)
            SetCapture(a);
    };
    send(event(EventType::mouseDown, 250, 350));
    // Drops the press and anything sent by the change of capture, leaving just the drag and the
    // release.
    messages.clear();
    send(event(EventType::mouseDragged, 197, 299, kShift));
    send(event(EventType::mouseUp, 260, 320));
    const auto got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].window, a);
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(static_cast<std::uint64_t>(got[0].lParam), 0x012B00C5u); // (197, 299) in A
    // A was never pressed, yet it gets the release too, because capture is still in force.
    EXPECT_EQ(got[1].window, a);
    EXPECT_EQ(got[1].message, WM_LBUTTONUP);
    EXPECT_EQ(got[1].wParam, 0u);

    // Without capture, a drag above and to the left of the view packs negative halves.
    onMessage = nullptr;
    // The handler is removed first; otherwise the next press on B would give capture back to A.
    ReleaseCapture();
    messages.clear();
    send(event(EventType::mouseDown, 210, 310));
    send(event(EventType::mouseDragged, 197, 299));
    ASSERT_EQ(received(b).size(), 2u);
    // B starts at (200, 300), so the point is (-3, -1): x packs to 0xFFFD in the low half and y to
    // 0xFFFF in the high half. The result is not sign-extended beyond 32 bits.
    EXPECT_EQ(static_cast<std::uint64_t>(received(b)[1].lParam), 0xFFFFFFFDu);
    EXPECT_EQ(GetForegroundWindow(), b);
}

TEST_F(WindowTest, WheelDeltasScaleRoundAndClamp) {
    ZelWindow* w = make("W", nullptr, {{10, 10}, {100, 100}});
    // A coarse delta is multiplied by 120 and a precise one by 12, then rounded, clamped to 16
    // bits and put in the high half. So 1.0 gives 120 (0x78), precise 2.5 gives 30 (0x1E), coarse
    // 0.0125 gives 1.5 and rounds to 2, and precise 5000 gives 60000 and is held at 32767. NaN
    // counts as no movement, and infinity clamps like any large value. Modifier flags fill the low
    // half.
    const struct {
        double delta;
        bool precise;
        std::uint64_t flags;
        WPARAM wParam;
    } cases[] = {
        {1.0, false, 0, 0x00780000},
        {-1.0, false, 0, 0xFF880000},
        {2.5, true, 0, 0x001E0000},
        {5000, true, 0, 0x7FFF0000},
        {-5000, true, 0, 0x80000000},
        {0.01, true, 0, 0x00000000},
        {0.0125, false, 0, 0x00020000},
        {1.0, false, kShift | kOption, 0x0078000C},
        {std::numeric_limits<double>::quiet_NaN(), false, 0, 0},
        {std::numeric_limits<double>::infinity(), true, 0, 0x7FFF0000},
    };
    for (const auto& c : cases) {
        messages.clear();
        Event e = event(EventType::scrollWheel, 13, 14, c.flags);
        e.scrollingDeltaY = c.delta;
        e.hasPreciseScrollingDeltas = c.precise;
        send(e);
        ASSERT_EQ(received(w).size(), 1u) << c.delta;
        EXPECT_EQ(received(w)[0].message, WM_MOUSEWHEEL);
        EXPECT_EQ(received(w)[0].wParam, c.wParam) << c.delta;
        // The position is relative to the view: (13, 14) less the origin (10, 10) is (3, 4), with
        // y in the high half.
        EXPECT_EQ(received(w)[0].lParam, 0x00040003);
    }
}

TEST_F(WindowTest, FourteenKeysAreTranslatedAndOthersGoToTheHost) {
    ZelWindow* w = make("W");
    SetFocus(w);
    const std::pair<std::uint16_t, WPARAM> table[] = {
        {36, VK_RETURN}, {48, VK_TAB},    {49, VK_SPACE},   {51, VK_BACK}, {53, VK_ESCAPE},
        {115, VK_HOME},  {116, VK_PRIOR}, {117, VK_DELETE}, {119, VK_END}, {121, VK_NEXT},
        {123, VK_LEFT},  {124, VK_RIGHT}, {125, VK_DOWN},   {126, VK_UP},
    };
    for (const auto& [code, vk] : table) {
        messages.clear();
        Event key = event(EventType::keyDown, 0, 0);
        key.keyCode = code;
        send(key);
        // The same key sent again as a repeat differs only in lParam, where bit 30 is set.
        key.isARepeat = true;
        send(key);
        ASSERT_EQ(received(w).size(), 2u) << code;
        EXPECT_EQ(received(w)[0].message, WM_KEYDOWN);
        EXPECT_EQ(received(w)[0].wParam, vk);
        EXPECT_EQ(received(w)[0].lParam, 0);
        EXPECT_EQ(received(w)[1].lParam, 0x40000000);
    }
    // Translated keys are consumed by the window, so the host sees none of them.
    EXPECT_TRUE(service->passedKeys().empty());

    messages.clear();
    Event letter = event(EventType::keyDown, 0, 0);
    letter.keyCode = 0; // the letter A
    send(letter);
    // A key without a translation produces no message at all and goes straight to the host.
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(service->passedKeys().size(), 1u);
    EXPECT_EQ(service->passedKeys()[0].keyCode, 0);

    // A declined key is handed on after the procedure returns.
    onMessage = [](const Message& m) {
        if (m.message == WM_KEYDOWN)
            ZelUnhandledNativeKey();
    };
    Event ret = event(EventType::keyDown, 0, 0);
    ret.keyCode = 36;
    send(ret);
    ASSERT_EQ(service->passedKeys().size(), 2u);
    EXPECT_EQ(service->passedKeys()[1].keyCode, 36);
    // The flag is per key: the next one, used, stays here.
    onMessage = nullptr;
    send(ret);
    EXPECT_EQ(service->passedKeys().size(), 2u);
    SetFocus(nullptr);
}

TEST_F(WindowTest, ClickingAChildMakesItsTopmostWindowTheForeground) {
    ZelWindow* top = make("top", nullptr, {{0, 0}, {200, 200}});
    ZelWindow* child = make("child", top, {{10, 10}, {50, 50}});
    // Creating windows does not bring one to the foreground; the click below does.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    messages.clear();
    // The point lies in both windows. The child receives the messages, but its topmost ancestor
    // becomes the foreground window.
    send(event(EventType::mouseDown, 20, 20));
    send(event(EventType::mouseUp, 20, 20));
    EXPECT_EQ(received(child).size(), 2u);
    EXPECT_EQ(GetForegroundWindow(), top);
    DestroyWindow(top);
    // Destroying the foreground window leaves none in its place.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowTest, PaintFindsTheContextAndScaleOnlyWhileItIsDelivered) {
    ZelWindow* w = make("W");
    ZelDC* dc = nullptr;
    zel::platform::Context* during = nullptr;
    double scale = 0;
    onMessage = [&](const Message& m) {
        if (m.message != WM_PAINT)
            return;
        // The DC pointer is kept past EndPaint on purpose: outside delivery it can still be
        // queried, but its context is null.
        dc = BeginPaint(m.window, nullptr);
        during = ZelContext(dc);
        scale = dc->scale;
        EndPaint(m.window, nullptr);
    };
    paint();
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(ZelContext(dc), nullptr);

    // Two device pixels per unit give scale 2; a shrinking or broken transform gives 1.
    const struct {
        // The magnitude of the transform's scale is used, so a mirrored -3 gives 3, and anything
        // below 1 or not a number falls back to 1.
        double sx;
        double expected;
    } cases[] = {{2, 2}, {-3, 3}, {0.5, 1}, {std::nan(""), 1}};
    for (const auto& c : cases) {
        zel::platform::Context* ctx =
            createBitmapContext(nullptr, 4, 4, 0, BitmapLayout::alphaFirstLittleEndian);
        scaleCTM(ctx, c.sx, c.sx);
        // Drawing straight into a context made here lets the test check that BeginPaint hands out
        // that very context.
        w->view->draw(ctx);
        EXPECT_EQ(scale, c.expected) << c.sx;
        EXPECT_EQ(during, ctx);
        EXPECT_EQ(ZelContext(dc), nullptr);
        release(ctx);
    }
}

TEST_F(WindowTest, LeavingThePlatformWindowCancelsEachWindowOnce) {
    ZelWindow* top = make("top");
    make("child", top);
    log.clear();
    service->takeOutOfWindow(host);
    // Removing the host reaches nested windows as well, parent before child.
    EXPECT_EQ(log, (Strings{"top WM_CANCELMODE", "child WM_CANCELMODE"}));
}

} // namespace
