/*
 * Checks the bridge's window calls against a headless view service: classes, creation and
 * destruction, geometry, point packing, the user data slot, notifications and threads. The tests
 * drive the calls directly or send events, timers and paints through the service, then compare the
 * fixture's log with the exact expected order. Several install onMessage to act in the middle of a
 * delivery, where a window may destroy itself or its sibling. Windows built with make carry a name
 * in the log, while those from a direct CreateWindowExW appear as "?".
 */
#include "WindowFixture.h"

#include <future>
#include <thread>

using namespace zel::platform;

namespace {

// Logs nothing, so a recorded WM_CREATE shows that the class still uses the fixture's procedure
// and not this one.
LRESULT other(ZelWindow*, std::uint32_t, WPARAM, LPARAM) {
    return 0;
}

using Strings = std::vector<std::string>;

TEST_F(WindowTest, ClassesAreRegisteredOnceAndWindowsOutliveTheirClass) {
    WNDCLASSW second{};
    second.lpfnWndProc = &other;
    second.lpszClassName = L"Recorder";
    EXPECT_EQ(RegisterClassW(&second), 0);
    EXPECT_EQ(UnregisterClassW(L"Never registered", nullptr), 1);

    ZelWindow* a = make("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(log, Strings{"A WM_CREATE"}); // the first procedure stayed

    // Removing the class stops new windows from being made but leaves A working: it still gets its
    // paint, and the failed B adds nothing to the log.
    EXPECT_EQ(UnregisterClassW(L"Recorder", nullptr), 1);
    EXPECT_EQ(make("B"), nullptr);
    InvalidateRect(a, nullptr, 1);
    paint();
    EXPECT_EQ(log, (Strings{"A WM_CREATE", "A WM_PAINT"}));
    EXPECT_EQ(
        CreateWindowExW(0, nullptr, L"", 0, 0, 0, 1, 1, asParent(host), nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(WindowTest, DuringCreationTheWindowStandsAloneWithItsRequestedSize) {
    ZelWindow* top = make("top");
    RECT during{};
    ZelWindow* ancestor = nullptr;
    void* params = nullptr;
    onMessage = [&](const Message& m) {
        if (m.message != WM_CREATE)
            return;
        // Asked during WM_CREATE, the window is its own ancestor; once the call has returned, the
        // same question gives its parent.
        ancestor = GetAncestor(m.window, 0);
        EXPECT_EQ(GetClientRect(m.window, &during), 1);
        params = reinterpret_cast<CREATESTRUCTW*>(m.lParam)->lpCreateParams;
    };
    int marker = 0;
    // Created directly and not through make, because the test needs its own creation parameter and
    // its own onMessage in place. It is added to made by hand so that TearDown covers it.
    ZelWindow* child = CreateWindowExW(0, L"Recorder", L"", 0, 5, 6, 70, 40, top,
                                       reinterpret_cast<void*>(0x100000007), nullptr, &marker);
    made.push_back(child);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ancestor, child);
    EXPECT_EQ(during.left, 0);
    EXPECT_EQ(during.right, 70);
    EXPECT_EQ(during.bottom, 40);
    EXPECT_EQ(params, &marker);
    EXPECT_EQ(GetAncestor(child, 0), top);
    // The menu argument serves as the control id, cut to its low 32 bits: 0x100000007 gives 7.
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(service->superview(viewOf(child)), viewOf(top));
    EXPECT_EQ(service->superview(viewOf(top)), host);
    EXPECT_EQ(top->children, std::vector<ZelWindow*>{child});
}

TEST_F(WindowTest, AContainerThatIsNoViewGetsTheWindowCreatedAndDestroyed) {
    int notAView = 0;
    for (ZelWindow* parent :
         {static_cast<ZelWindow*>(nullptr), reinterpret_cast<ZelWindow*>(&notAView)}) {
        log.clear();
        EXPECT_EQ(CreateWindowExW(0, L"Recorder", L"", 0, 0, 0, 10, 10, parent, nullptr, nullptr,
                                  nullptr),
                  nullptr);
        // The window is first created and gets WM_CREATE; when it cannot be placed in the
        // container it is destroyed again, so the procedure sees a full life although the caller
        // gets null.
        EXPECT_EQ(log, (Strings{"? WM_CREATE", "? WM_DESTROY", "? WM_NCDESTROY"}));
    }
}

TEST_F(WindowTest, DestructionRunsParentChildrenInOrderAndCaptureFirst) {
    ZelWindow* parent = make("P");
    ZelWindow* a = make("A", parent);
    ZelWindow* b = make("B", parent);
    SetCapture(parent);
    log.clear();
    EXPECT_EQ(DestroyWindow(parent), 1);
    // Capture is given up before anything is destroyed. The parent hears WM_DESTROY before its
    // children but WM_NCDESTROY after them, and each child is finished before the next one starts.
    EXPECT_EQ(log, (Strings{"P WM_CAPTURECHANGED", "P WM_DESTROY", "A WM_DESTROY", "A WM_NCDESTROY",
                            "B WM_DESTROY", "B WM_NCDESTROY", "P WM_NCDESTROY"}));
    EXPECT_EQ(GetCapture(), nullptr);
    for (ZelWindow* w : {parent, a, b})
        EXPECT_FALSE(ZelIsWindow(w));
    // A second destroy of the same pointer, like one of null, reports 0 and does nothing more.
    EXPECT_EQ(DestroyWindow(parent), 0);
    EXPECT_EQ(DestroyWindow(nullptr), 0);
}

TEST_F(WindowTest, AWindowDestroyingItselfInsideItsDestroyMessageGoesOnce) {
    ZelWindow* w = make("W");
    // Starts at -1, so that the 0 expected below can only come from the nested call.
    int nested = -1;
    onMessage = [&](const Message& m) {
        if (m.message == WM_DESTROY)
            nested = DestroyWindow(m.window);
    };
    EXPECT_EQ(DestroyWindow(w), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(logOf(WM_NCDESTROY), Strings{"W WM_NCDESTROY"});
}

TEST_F(WindowTest, ProceduresMayDestroyWindowsWhileMessagesAreDelivered) {
    ZelWindow* parent = make("P");
    ZelWindow* a = make("A", parent, {{0, 0}, {50, 50}});
    ZelWindow* b = make("B", parent, {{50, 0}, {50, 50}});
    // A destroys its sibling and then itself while painting; the parent's paint goes on.
    onMessage = [&](const Message& m) {
        if (m.window == a && m.message == WM_PAINT) {
            DestroyWindow(b);
            DestroyWindow(a);
        }
    };
    // Only the parent is invalidated, yet A is painted with it. B would come after A but is
    // destroyed during A's paint, so no WM_PAINT is logged for it.
    InvalidateRect(parent, nullptr, 0);
    paint();
    EXPECT_FALSE(ZelIsWindow(a));
    EXPECT_FALSE(ZelIsWindow(b));
    EXPECT_TRUE(parent->children.empty());
    EXPECT_EQ(logOf(WM_PAINT), (Strings{"P WM_PAINT", "A WM_PAINT"}));

    // A window destroying itself on its own click, and its parent on a timer tick.
    ZelWindow* c = make("C", parent, {{0, 0}, {50, 50}});
    onMessage = [&](const Message& m) {
        if (m.message == WM_LBUTTONDOWN || m.message == WM_TIMER)
            DestroyWindow(m.window);
    };
    send(event(EventType::mouseDown, 10, 10));
    // The release arrives after C was destroyed by the press, so the delivery must cope with a
    // pressed window that no longer exists.
    send(event(EventType::mouseUp, 10, 10));
    EXPECT_FALSE(ZelIsWindow(c));
    // Destroying the parent on its first tick must end the timer too, so a single WM_TIMER is
    // logged even though the clock moves on.
    SetTimer(parent, 1, 10, nullptr);
    service->advanceClock(0.05);
    EXPECT_FALSE(ZelIsWindow(parent));
    EXPECT_EQ(logOf(WM_TIMER), Strings{"P WM_TIMER"});
}

TEST_F(WindowTest, GeometryCallsWorkInViewUnits) {
    ZelWindow* w = make("W", nullptr, {{10, 20}, {30, 40}});
    EXPECT_EQ(SetWindowPos(w, nullptr, 0, 0, 390, 573, 3), 1); // flags never keep anything
    EXPECT_DOUBLE_EQ(service->frame(viewOf(w)).origin.x, 0);
    EXPECT_DOUBLE_EQ(service->frame(viewOf(w)).size.height, 573);
    // The frame is set on the view itself, which allows fractions; the client rectangle rounds to
    // the nearest whole unit, so 390.5 becomes 391 and 572.4 becomes 572.
    service->setFrame(viewOf(w), Rect{{0, 0}, {390.5, 572.4}});
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(GetClientRect(w, &r), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 391);
    EXPECT_EQ(r.bottom, 572);
    EXPECT_EQ(log, Strings{"W WM_CREATE"}); // no message for the size change

    // A failed call must leave the caller's rectangle as it was.
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(GetClientRect(nullptr, &untouched), 0);
    EXPECT_EQ(untouched.right, 3);
    POINT p{-5, 7};
    // Screen and client coordinates are treated as the same here: the point comes back unchanged
    // although the call succeeds.
    EXPECT_EQ(ScreenToClient(w, &p), 1);
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 7);
    EXPECT_EQ(SetWindowTextW(w, L"ignored"), 1);

    DestroyWindow(w);
    EXPECT_EQ(SetWindowPos(w, nullptr, 0, 0, 1, 1, 0), 0);
    // Unlike its neighbours, InvalidateRect reports 1 even for a destroyed window.
    EXPECT_EQ(InvalidateRect(w, nullptr, 0), 1);
    EXPECT_EQ(GetClientRect(w, &untouched), 0);
}

TEST_F(WindowTest, PointsPackAsSixteenBitHalves) {
    // x takes the low sixteen bits and y the next sixteen. Halves round away from zero, so 2.5
    // gives 0003 and -2.5 gives FFFD. Values out of range wrap, as 32768 gives 8000 and -32769
    // gives 7FFF. The bits above 32 stay zero even when y is negative.
    const struct {
        double x, y;
        std::uint64_t packed;
    } cases[] = {
        {-3, 12, 0x000CFFFD},    {-3, -1, 0xFFFFFFFD},        {2.5, -2.5, 0xFFFD0003},
        {2.49, 0.5, 0x00010002}, {32768, -32769, 0x7FFF8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint64_t>(ZelPackPoint(c.x, c.y)), c.packed)
            << c.x << ", " << c.y;
    const LPARAM l = ZelPackPoint(-3, 12);
    EXPECT_EQ(GET_X_LPARAM(l), -3);
    EXPECT_EQ(GET_Y_LPARAM(l), 12);
}

TEST_F(WindowTest, TheWindowLongSlotIgnoresTheIndexAndNullWindows) {
    ZelWindow* w = make("W");
    // There is one slot whatever the index, and setting it returns the value before: first 0, then
    // 42.
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 42), 0);
    EXPECT_EQ(SetWindowLongPtrW(w, -21, 43), 42);
    EXPECT_EQ(GetWindowLongPtrW(w, 1234), 43);
    EXPECT_EQ(SetWindowLongPtrW(nullptr, 1, 44), 0);
    EXPECT_EQ(GetWindowLongPtrW(nullptr, 1), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, 1), 43);
    EXPECT_EQ(GetDlgCtrlID(nullptr), 0);
    EXPECT_EQ(GetAncestor(nullptr, 0), nullptr);
}

TEST_F(WindowTest, MapWindowPointsConvertsBetweenViewsAndWindowCoordinates) {
    ZelWindow* top = make("top", nullptr, {{10, 20}, {200, 200}});
    ZelWindow* child = make("child", top, {{5, 6}, {50, 50}});
    POINT points[2] = {{1, 2}, {-1, 0}};
    // The child's origin in top is added to the points: (1, 2) + (5, 6) = (6, 8), and (-1, 0)
    // becomes (4, 6).
    EXPECT_EQ(MapWindowPoints(child, top, points, 2), 0);
    EXPECT_EQ(points[0].x, 6);
    EXPECT_EQ(points[0].y, 8);
    EXPECT_EQ(points[1].x, 4);
    EXPECT_EQ(points[1].y, 6);
    // A null window stands for the coordinates of the platform window (the host view's).
    POINT p{0, 0};
    MapWindowPoints(child, nullptr, &p, 1);
    // Both origins add up on the way out, 5 + 10 = 15 and 6 + 20 = 26; the way back into top takes
    // off (10, 20) again.
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
    MapWindowPoints(nullptr, top, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    DestroyWindow(child);
    MapWindowPoints(child, top, &p, 1); // a dead window leaves the points alone
    EXPECT_EQ(p.x, 5);
}

TEST_F(WindowTest, ResignNotificationsCancelTheTreeParentFirst) {
    ZelWindow* top = make("top");
    ZelWindow* a = make("A", top);
    make("A1", a);
    make("B", top);
    const Window* hostWindow = service->window(host);
    for (Notification n :
         {Notification::windowDidResignKey, Notification::applicationDidResignActive}) {
        log.clear();
        service->postNotification(n, n == Notification::windowDidResignKey ? hostWindow : nullptr);
        // The order is depth first: A's own child A1 comes before A's sibling B.
        EXPECT_EQ(log, (Strings{"top WM_CANCELMODE", "A WM_CANCELMODE", "A1 WM_CANCELMODE",
                                "B WM_CANCELMODE"}));
    }
    log.clear();
    HeadlessViewService* otherService = service.get();
    View* otherHost = otherService->createHostView(Size{10, 10});
    // Another platform window losing key status must not cancel anything in this tree.
    service->postNotification(Notification::windowDidResignKey, service->window(otherHost));
    EXPECT_TRUE(log.empty());

    DestroyWindow(top);
    log.clear();
    service->postNotification(Notification::windowDidResignKey, hostWindow);
    service->postNotification(Notification::applicationDidResignActive, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, WindowsAreMadeOnlyOnTheServicesMainThread) {
    // Starts as a non-null value, so that null afterwards shows that make really returned it.
    ZelWindow* fromOtherThread = reinterpret_cast<ZelWindow*>(1);
    std::thread([&] { fromOtherThread = make("T"); }).join();
    EXPECT_EQ(fromOtherThread, nullptr);
    EXPECT_TRUE(log.empty());

    // A service made on another thread (a host's UI thread) makes windows there and not here.
    // One thread throughout: a later thread may not be the same one even where its id is.
    ZelSetViewService(nullptr);
    std::unique_ptr<HeadlessViewService> uiService;
    View* uiHost = nullptr;
    ZelWindow* there = nullptr;
    // Two gates order the threads: the first opens once the service and its host exist, the second
    // once this thread has tried and failed to make a window. The local made hides the fixture's
    // list of the same name.
    std::promise<void> made, triedHere;
    std::thread ui([&] {
        uiService = HeadlessViewService::create();
        uiHost = uiService->createHostView(Size{100, 100});
        made.set_value();
        triedHere.get_future().wait();
        there = make("there", asParent(uiHost));
        DestroyWindow(there);
    });
    made.get_future().wait();
    ZelSetViewService(uiService.get());
    EXPECT_EQ(make("here", asParent(uiHost)), nullptr);
    triedHere.set_value();
    // The join comes before there and log are read, since the other thread writes both without a
    // lock.
    ui.join();
    EXPECT_NE(there, nullptr);
    EXPECT_EQ(log, (Strings{"there WM_CREATE", "there WM_DESTROY", "there WM_NCDESTROY"}));
    // The fixture's service goes back in before uiService is destroyed at the end of the test, and
    // TearDown then works with the service it expects.
    ZelSetViewService(service.get());
}

} // namespace
