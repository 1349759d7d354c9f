/*
 * Checks the X11 view service against a live X server from both ends: calls go in through the
 * service, and the results are read back through other connections and a recording delegate. Input
 * is faked at the server, so it reaches the view only after the test's run loop has handled the
 * service's connection. For that reason a test acts, then runs the loop until a condition holds or
 * time runs out, and then compares the delegate's events, its log and its draw count. The pointer
 * positions rest on the fixture's layout, with the host window at the root's top-left and the view
 * at (10, 10) in it, 100 by 80.
 */
#include "zel/platform/X11ViewService.h"
#include "RecordingDelegate.h"
#include "X11Fixture.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace zel::platform;

namespace {

class X11ViewServiceTest : public X11ServiceTest {};

TEST_F(X11ViewServiceTest, ViewIsAChildWindowInsideTheHostWindow) {
    EXPECT_TRUE(service->isView(view));
    ASSERT_NE(service->window(view), nullptr);
    // Asked over the host's connection, so the answer is the server's own state and not what the
    // service believes. xcb hands over replies as malloc'd memory, hence the free after each one.
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(host, xcb_query_tree(host, service->windowId(view)), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->parent, hostWindow);
    std::free(tree);
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(host, xcb_get_geometry(host, service->windowId(view)), nullptr);
    ASSERT_NE(g, nullptr);
    // X reports a position relative to the parent window, so 10 is the view's offset inside the
    // host window.
    EXPECT_EQ(g->x, 10);
    EXPECT_EQ(g->width, 100);
    std::free(g);
    EXPECT_DOUBLE_EQ(service->bounds(hostView).size.width, 300);
}

// What an embedding toolkit reads to keep the view's window at the size that is painted.
TEST_F(X11ViewServiceTest, TheWindowAsksToKeepTheViewsSize) {
    // Reads a window's size hints as 32-bit words, and gives an empty vector when the property is
    // absent or has another format. The 18 in the request counts 32-bit words, while the value's
    // length comes back in bytes, which is why it is divided by 4.
    const auto hintsOf = [&](xcb_window_t window) {
        std::vector<std::uint32_t> hints;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(host,
                                   xcb_get_property(host, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                                    XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                                   nullptr);
        if (reply && reply->format == 32) {
            const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            hints.assign(words, words + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return hints;
    };
    const Rect frame = service->frame(view);
    // The first round sets the size the view already has, the second a new one, so the hints must
    // be right without a change and must follow one.
    for (const Size size : {frame.size, Size{240, 130}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        service->setFrame(view, Rect{frame.origin, size});
        // The service's requests travel on its own connection: wait until the server has them.
        std::vector<std::uint32_t> hints;
        loop.runUntil(
            [&] {
                // Waiting on one width field is enough, because a property is replaced as a whole.
                // The loop's result is ignored: after a timeout the assertions below report
                // whatever was read last.
                hints = hintsOf(service->windowId(view));
                return hints.size() == 18 && hints[5] == static_cast<std::uint32_t>(size.width);
            },
            2.0);
        ASSERT_EQ(hints.size(), 18u);
        EXPECT_EQ(hints[0] & 0x130u, 0x130u); // minimum, maximum and base size given
        // Words 5, 7 and 15 are the minimum, maximum and base width; the heights follow each at 6,
        // 8 and 16. With minimum and maximum equal, the hints leave one size only, for example 240
        // by 130.
        for (const int i : {5, 7, 15})
            EXPECT_EQ(hints[i], static_cast<std::uint32_t>(size.width)) << "field " << i;
        for (const int i : {6, 8, 16})
            EXPECT_EQ(hints[i], static_cast<std::uint32_t>(size.height)) << "field " << i;
    }
}

TEST_F(X11ViewServiceTest, ClicksCountAndCarryLocationAndModifiers) {
    moveTo(40, 30);
    click();
    click();
    ASSERT_TRUE(waitForEvents(4));
    // "view moved" is logged when the view enters or leaves a window, not for pointer motion. It
    // stems from the set-up and is no event, so events[0] is already the first press and events[2]
    // the second.
    EXPECT_EQ(log, (std::vector<std::string>{"view moved", "view down", "view up", "view down",
                                             "view up"}));
    EXPECT_EQ(delegate.events[0].clickCount, 1);
    EXPECT_EQ(delegate.events[2].clickCount, 2);
    // The pointer is at (40, 30) on the root and the view starts at (10, 10), which leaves (30,
    // 20) in the view.
    const Point p = service->convertFromWindow(view, delegate.events[0].locationInWindow);
    EXPECT_DOUBLE_EQ(p.x, 30);
    EXPECT_DOUBLE_EQ(p.y, 20);

    // Shift is held around the whole click, so the press carries it. The click still continues the
    // run of the two before it, which makes its count 3.
    fake(XCB_KEY_PRESS, keycode(0xffe1)); // Shift_L (its key event goes on to the host)
    click();
    fake(XCB_KEY_RELEASE, keycode(0xffe1));
    std::vector<Event> downs;
    ASSERT_TRUE(loop.runUntil([&] {
        // The predicate runs again and again over the same events, so the list is rebuilt each
        // time; otherwise earlier presses would be counted twice.
        downs.clear();
        for (const Event& e : delegate.events)
            if (e.type == EventType::mouseDown)
                downs.push_back(e);
        return downs.size() == 3;
    }));
    const Event& shifted = downs[2];
    EXPECT_EQ(shifted.modifierFlags, kShiftKeyMask);
    EXPECT_EQ(shifted.clickCount, 3);
}

TEST_F(X11ViewServiceTest, DragsFollowThePressedViewAndTheWheelIsLineBased) {
    moveTo(20, 20);
    fake(XCB_BUTTON_PRESS, 1);
    // The target lies outside the view's 100 by 80, yet the location is not clamped: 200 - 10 =
    // 190 and 150 - 10 = 140. X keeps sending pointer events to the pressed window until the
    // button is released.
    moveTo(200, 150); // far outside the view: still its drag
    fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(delegate.events[1].type, EventType::mouseDragged);
    const Point p = service->convertFromWindow(view, delegate.events[1].locationInWindow);
    EXPECT_DOUBLE_EQ(p.x, 190);
    EXPECT_DOUBLE_EQ(p.y, 140);
    EXPECT_EQ(delegate.events[2].type, EventType::mouseUp);

    moveTo(20, 20);
    // X reports wheel steps as buttons 4 (up) and 5 (down). A step's press makes one scroll event
    // and its release none, so the second step is found at index 4, right after the first.
    click(4);
    click(5);
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(delegate.events[3].type, EventType::scrollWheel);
    EXPECT_DOUBLE_EQ(delegate.events[3].scrollingDeltaY, 1.0);
    EXPECT_DOUBLE_EQ(delegate.events[4].scrollingDeltaY, -1.0);
    EXPECT_FALSE(delegate.events[4].hasPreciseScrollingDeltas);
}

TEST_F(X11ViewServiceTest, KeysReachTheFirstResponderTranslated) {
    ASSERT_TRUE(service->makeFirstResponder(service->window(view), view));
    EXPECT_EQ(service->firstResponder(service->window(view)), view);
    // A predicate that is never true simply runs the loop for 0.1 s. The focus request needs that
    // time, since it travels on the service's connection and the server sends a key to whatever
    // has the focus when the key arrives.
    loop.runUntil([] { return false; }, 0.1);
    tap(0xff0d); // Return
    tap(0xff51); // Left
    tap('a');
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(delegate.events[0].keyCode, kKeyReturn);
    EXPECT_FALSE(delegate.events[0].isARepeat);
    EXPECT_EQ(delegate.events[1].keyCode, kKeyLeft);
    EXPECT_EQ(delegate.events[2].keyCode, kKeyOther);
}

// A key typed over a view that was only clicked reaches the host's window as the server
// delivered it (toolkits such as GTK act on no sent key event). A view whose window holds the
// focus takes the keys, since the server takes them no further, until it resigns.
TEST_F(X11ViewServiceTest, KeysGoOnToTheHostUnlessTheViewsWindowHasTheFocus) {
    // Event masks in X are kept per client, so selecting key presses here does not disturb what
    // the service selected on the same window.
    const std::uint32_t keyEvents = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(host, hostWindow, XCB_CW_EVENT_MASK, &keyEvents);
    const auto focusOn = [&](xcb_window_t window) {
        xcb_set_input_focus(host, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        settle();
    };
    focusOn(hostWindow);
    moveTo(40, 30);
    click();
    ASSERT_TRUE(waitForEvents(2));
    struct Arrival {
        int atHost = 0; // key presses at the host's window, as typed
        int sent = 0;   // key presses at the host's window, sent by a client
        int atView = 0;
    };
    // Types one key and counts where it turns up. Arrivals at the view are the growth of
    // delegate.events since `before`, so earlier clicks do not count.
    const auto type = [&](std::uint32_t keysym) {
        const std::uint8_t code = keycode(keysym);
        const std::size_t before = delegate.events.size();
        Arrival a;
        // Empties the host's queue and adds to the counts, so it can be called repeatedly. It
        // returns true as soon as either side has the key.
        const auto take = [&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(host)) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
                // The top bit of response_type marks an event made by a client's send request; the
                // lower seven bits are the type. Comparing the key code leaves out presses of
                // other keys.
                if ((e->response_type & 0x7F) == XCB_KEY_PRESS && key->detail == code)
                    ++((e->response_type & 0x80) ? a.sent : a.atHost);
                std::free(e);
            }
            a.atView = static_cast<int>(delegate.events.size() - before);
            return a.atHost + a.atView > 0;
        };
        tap(keysym);
        loop.runUntil(take, 2.0);
        // The first arrival ends the wait, so a second one, at the other side or sent on by a
        // client, could still be under way. Settling and taking once more brings it into the
        // counts.
        settle();
        take();
        return a;
    };
    struct Case {
        const char* what;
        std::uint32_t keysym;
        int atHost, atView;
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        const Arrival a = type(c.keysym);
        EXPECT_EQ(a.atHost, c.atHost);
        EXPECT_EQ(a.atView, c.atView);
        EXPECT_EQ(a.sent, 0);
    };
    check({"clicked: a letter", 's', 1, 0});
    check({"clicked: Return", 0xff0d, 1, 0});
    // With this focus the server sends keys to the window under the pointer, which still rests on
    // the view. A key that the view's window does not select climbs to the host's window.
    focusOn(XCB_INPUT_FOCUS_POINTER_ROOT); // no window manager
    check({"no focus window: Return", 0xff0d, 1, 0});

    Window* w = service->window(view);
    ASSERT_TRUE(service->makeFirstResponder(w, view));
    settle();
    check({"first responder: Return", 0xff0d, 0, 1});
    EXPECT_EQ(delegate.events.back().keyCode, kKeyReturn);

    ASSERT_TRUE(service->makeFirstResponder(w, nullptr));
    settle();
    check({"resigned: Return", 0xff0d, 1, 0});

    // A host that gives the view's window the focus: the view takes the keys and the first
    // responder's part, and gives them up with the focus.
    focusOn(service->windowId(view));
    EXPECT_EQ(service->firstResponder(w), view);
    // The view ends at (110, 90), so the pointer is clear of it and the key can reach it through
    // the focus alone.
    moveTo(250, 150); // over the host's window only
    check({"focused by the host: a letter", 's', 0, 1});
    focusOn(hostWindow);
    EXPECT_EQ(service->firstResponder(w), nullptr);
    check({"focus back with the host: a letter", 's', 1, 0});

    focusOn(XCB_INPUT_FOCUS_POINTER_ROOT);
    const std::uint32_t none = 0;
    xcb_change_window_attributes(host, hostWindow, XCB_CW_EVENT_MASK, &none);
    xcb_flush(host);
}

TEST_F(X11ViewServiceTest, FocusOnAViewsWindowMakesThatViewTheFirstResponder) {
    RecordingDelegate a("a", &log), b("b", &log), shy("shy", &log);
    shy.accepts = false;
    View* va = service->createView(Rect{{120, 10}, {40, 40}}, &a);
    View* vb = service->createView(Rect{{170, 10}, {40, 40}}, &b);
    View* vs = service->createView(Rect{{220, 10}, {40, 40}}, &shy);
    for (View* v : {va, vb, vs})
        service->addSubview(hostView, v);
    // The server refuses the focus to a window that is not viewable, so the views must be on
    // screen before focusOn is used.
    ASSERT_TRUE(loop.runUntil([&] { return a.draws && b.draws && shy.draws; })); // on screen
    Window* w = service->window(va);
    auto focusOn = [&](View* v) {
        xcb_set_input_focus(host, XCB_INPUT_FOCUS_PARENT, service->windowId(v), XCB_CURRENT_TIME);
        xcb_flush(host);
    };
    // The focus change comes back to the service as an event, so the responder is polled while the
    // loop runs; false means it did not change in time.
    auto responderIs = [&](View* v) {
        return loop.runUntil([&] { return service->firstResponder(w) == v; });
    };
    log.clear();
    focusOn(va);
    EXPECT_TRUE(responderIs(va));
    focusOn(vb);
    EXPECT_TRUE(responderIs(vb));
    focusOn(vs); // takes no first responder: b resigns and nobody follows
    EXPECT_TRUE(responderIs(nullptr));

    // Through the service: the focus it sets comes back as FocusIn and changes nothing more.
    ASSERT_TRUE(service->makeFirstResponder(w, va));
    auto xFocus = [&] {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr);
        const xcb_window_t focus = r ? r->focus : XCB_NONE;
        std::free(r);
        return focus;
    };
    EXPECT_TRUE(loop.runUntil([&] { return xFocus() == service->windowId(va); }));
    // Gives the returning FocusIn time to be handled. If it were taken for a new change, the log
    // below would hold more than its five entries.
    settle();
    EXPECT_EQ(service->firstResponder(w), va);
    EXPECT_EQ(log, (std::vector<std::string>{"a become", "a resign", "b become", "b resign",
                                             "a become"}));
    // The delegates are locals and end with this test, before the fixture's TearDown, so the views
    // that refer to them are released here.
    for (View* v : {va, vb, vs})
        service->release(v);
}

TEST_F(X11ViewServiceTest, TimersRepeatThroughTheRunLoopUntilInvalidatedFromInside) {
    int ticks = 0;
    // Declared before the call because the callback captures it by reference; it is set by the
    // time the loop runs the first tick.
    Timer* timer = nullptr;
    timer = service->scheduleRepeatingTimer(0.01, [&] {
        if (++ticks == 3)
            service->invalidate(timer); // from inside its own tick
    });
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 3; }));
    // About ten more periods of 0.01 s, in which a timer that was still running would raise the
    // count above 3.
    loop.runUntil([] { return false; }, 0.1);
    EXPECT_EQ(ticks, 3);
}

TEST_F(X11ViewServiceTest, DrawnPixelsReachTheWindow) {
    delegate.onDraw = [&](Context* ctx) {
        const double green[4] = {0, 1, 0, 1};
        ColorSpace* space = createDeviceRGBColorSpace();
        Color* colour = createColor(space, green);
        setFillColor(ctx, colour);
        fillRect(ctx, Rect{{0, 0}, {100, 20}}); // top strip: the view is y-down
        release(colour);
        release(space);
    };
    service->setNeedsDisplay(view);
    auto pixel = [&](int x, int y) {
        return input.pixel(service->windowId(view), x, y);
    };
    // Row 10 lies in the strip of rows 0 to 19 and row 50 below it. In a y-up view 80 high the
    // strip would fill rows 60 to 79, and this pixel would stay unpainted.
    EXPECT_TRUE(loop.runUntil([&] { return pixel(50, 10) == 0x00FF00u; }));
    EXPECT_NE(pixel(50, 50), 0x00FF00u);
}

// Asked for inside a call from outside the run loop that calls out (here the first
// responder's change), the draw comes before that call returns, not with the next event.
TEST_F(X11ViewServiceTest, DisplayAskedForInsideACalloutIsDrawnWhenTheCallReturns) {
    // Draws still pending are done first, and the responder is cleared so that making the view
    // first responder below is a real change that calls "become".
    settle();
    service->makeFirstResponder(service->window(view), nullptr);
    const int draws = delegate.draws;
    delegate.during = [&](const std::string& what) {
        if (what == "become")
            service->setNeedsDisplay(view);
    };
    EXPECT_TRUE(service->makeFirstResponder(service->window(view), view));
    delegate.during = nullptr;
    // The loop has not run since the call, so the draw can only have happened inside it; the exact
    // count also rules out a second one.
    EXPECT_EQ(delegate.draws, draws + 1);
}

TEST_F(X11ViewServiceTest, ViewLeavesItsWindowWhenTheHostWindowGoes) {
    log.clear();
    // The server destroys child windows along with their parent, so the view's own window goes
    // too, without any call to the service.
    xcb_destroy_window(host, hostWindow);
    xcb_flush(host);
    ASSERT_TRUE(loop.runUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"view moved"}));
    EXPECT_EQ(service->window(view), nullptr);
}

// Hidden, nothing is drawn; shown again (also inside another window), the view is back in a
// window and drawn at once.
TEST_F(X11ViewServiceTest, ViewComesBackWhenTheHostWindowIsShownAgain) {
    // Kept for its address: hiding and showing must give back the same Window, while a move to
    // another top-level must give a different one.
    Window* const before = service->window(view);
    log.clear();
    xcb_unmap_window(host, hostWindow);
    xcb_flush(host);
    ASSERT_TRUE(loop.runUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"view moved"}));
    EXPECT_EQ(service->window(view), nullptr);
    const int draws = delegate.draws;
    service->setNeedsDisplay(view);
    settle();
    EXPECT_EQ(delegate.draws, draws);

    xcb_map_window(host, hostWindow);
    xcb_flush(host);
    EXPECT_TRUE(loop.runUntil([&] { return delegate.draws > draws; }, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"view moved", "view moved"}));
    EXPECT_EQ(service->window(view), before);

    const xcb_window_t second = xcb_generate_id(host);
    xcb_create_window(host, XCB_COPY_FROM_PARENT, second, screen->root, 0, 0, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(host, second);
    // The server unmaps a mapped window, moves it and maps it again, so the service sees the host
    // window hidden and shown under a new parent.
    xcb_reparent_window(host, hostWindow, second, 0, 0);
    xcb_flush(host);
    // Taken after the requests but before the loop runs again, so it cannot already include the
    // redraw they cause.
    const int drawsBefore = delegate.draws;
    EXPECT_TRUE(loop.runUntil([&] { return delegate.draws > drawsBefore; }, 1));
    EXPECT_NE(service->window(view), nullptr);
    EXPECT_NE(service->window(view), before); // the window of its new top-level
    // The host window is a child of this one by now and is destroyed with it.
    xcb_destroy_window(host, second);
    xcb_flush(host);
}

TEST_F(X11ViewServiceTest, HostFocusLossIsNotified) {
    int resigned = 0;
    ObserverToken* token = service->addObserver(Notification::windowDidResignKey,
                                                service->window(view), [&] { ++resigned; });
    // The host must hold the focus first, and the loop must have handled that, or there would be
    // nothing to lose when the focus moves to the root.
    xcb_set_input_focus(host, XCB_INPUT_FOCUS_POINTER_ROOT, hostWindow, XCB_CURRENT_TIME);
    xcb_flush(host);
    loop.runUntil([] { return false; }, 0.1);
    xcb_set_input_focus(host, XCB_INPUT_FOCUS_POINTER_ROOT, screen->root, XCB_CURRENT_TIME);
    xcb_flush(host);
    EXPECT_TRUE(loop.runUntil([&] { return resigned > 0; }));
    // The callback refers to the local `resigned`, so the observer has to go before that variable
    // does.
    service->removeObserver(token);
}

// Uses no fixture, since both calls are meant to fail: one has no run loop, the other names a
// display that cannot be opened. The handler count shows that a failed create leaves nothing
// registered with the loop it was given.
TEST(X11ViewServiceCreateTest, NoRunLoopNoService) {
    EXPECT_EQ(X11ViewService::create(nullptr), nullptr);
    TestRunLoop loop;
    EXPECT_EQ(X11ViewService::create(&loop, ":9999"), nullptr);
    EXPECT_EQ(loop.handlerCount(), 0u);
}

} // namespace
