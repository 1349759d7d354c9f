/*
 * Drives a headless view service through its calls and checks what delegates, images, observers
 * and timers get back. The fixture makes a fresh service with a 200 by 100 host view, and the
 * tests hang child views under it. Delegates that are given the shared log write their callbacks
 * there, so the order of calls across several views can be compared as one list. Drawing, events,
 * notifications and clock ticks are set off by explicit calls, which keeps the expected counts and
 * orders exact. The last test stands outside the fixture because it makes its services on threads
 * of its choosing.
 */
#include "zel/platform/HeadlessViewService.h"
#include "RecordingDelegate.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

using namespace zel::platform;

namespace {

class HeadlessViewServiceTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the clock, passed keys, observers
    // and chooser start afresh and no test depends on another.
    void SetUp() override {
        service = HeadlessViewService::create();
        host = service->createHostView(Size{200, 100});
    }

    // The view is made outside any window and joins its parent afterwards. If the parent is
    // already in a window, the delegate hears "moved" during this call, so tests that compare the
    // log clear it once their views are added.
    View* add(View* parent, Rect frame, RecordingDelegate* delegate) {
        View* v = service->createView(frame, delegate);
        service->addSubview(parent, v);
        return v;
    }

    // The location is in window coordinates, which here match the host's own: y grows downwards
    // from the top left.
    Event at(EventType type, double x, double y) {
        Event e;
        e.type = type;
        e.clickCount = 1;
        e.locationInWindow = Point{x, y};
        return e;
    }

    // The views and the window come from this service, so the raw pointers the tests hold are of
    // use only while it lives.
    std::unique_ptr<HeadlessViewService> service;
    View* host = nullptr;
    std::vector<std::string> log;
};

TEST_F(HeadlessViewServiceTest, GeometryAndConversionBetweenNestedViews) {
    RecordingDelegate a("a"), b("b");
    View* va = add(host, Rect{{10, 20}, {100, 50}}, &a);
    View* vb = add(va, Rect{{5, 5}, {20, 20}}, &b);
    // Nested views share the window of the host at their root.
    EXPECT_NE(service->window(vb), nullptr);
    EXPECT_EQ(service->window(vb), service->window(host));
    EXPECT_EQ(service->superview(vb), va);
    // b's origin in the window is (10 + 5, 20 + 5) = (15, 25), so the window point (20, 30) is (5,
    // 5) in b.
    const Point inB = service->convertFromWindow(vb, Point{20, 30});
    EXPECT_DOUBLE_EQ(inB.x, 5);
    EXPECT_DOUBLE_EQ(inB.y, 5);
    // From b to its direct parent only b's own origin is added: (1 + 5, 2 + 5) = (6, 7).
    const Point bToA = service->convertPoint(Point{1, 2}, vb, va);
    EXPECT_DOUBLE_EQ(bToA.x, 6);
    EXPECT_DOUBLE_EQ(bToA.y, 7);
    // Bounds have the frame's size but start at zero, wherever the view sits in its parent.
    EXPECT_DOUBLE_EQ(service->bounds(vb).size.width, 20);
    EXPECT_DOUBLE_EQ(service->bounds(vb).origin.x, 0);

    // Moving the parent carries the child along: b now starts at x = 0 + 5, so window x 20 becomes
    // 15. The fractional width is kept, not rounded.
    service->setFrame(va, Rect{{0, 0}, {100.5, 60}});
    EXPECT_DOUBLE_EQ(service->bounds(va).size.width, 100.5);
    EXPECT_DOUBLE_EQ(service->convertFromWindow(vb, Point{20, 30}).x, 15);

    // Releasing a view ends it even while it is attached. Its children are cut loose, not
    // destroyed: b stays a view without superview or window, and still has to be released on its
    // own.
    service->release(va);
    EXPECT_FALSE(service->isView(va));
    EXPECT_TRUE(service->isView(vb));
    EXPECT_EQ(service->superview(vb), nullptr);
    EXPECT_EQ(service->window(vb), nullptr);
    // isView accepts addresses that are no view, here a delegate's and above a released view's,
    // and answers false.
    EXPECT_FALSE(service->isView(&a));
    service->release(vb);
}

TEST_F(HeadlessViewServiceTest, ViewsHearWhenTheyEnterAndLeaveTheWindow) {
    RecordingDelegate a("a", &log), b("b", &log);
    View* va = service->createView(Rect{{0, 0}, {50, 50}}, &a);
    add(va, Rect{{0, 0}, {10, 10}}, &b);
    EXPECT_TRUE(log.empty()); // neither is in a window yet
    // Attaching the root of a subtree tells every view in it, the parent before its child.
    service->addSubview(host, va);
    EXPECT_EQ(log, (std::vector<std::string>{"a moved", "b moved"}));
    log.clear();
    // Leaving gives the same callback as entering, so a delegate has to look at its view's window
    // to tell the two apart.
    service->takeOutOfWindow(host);
    EXPECT_EQ(log, (std::vector<std::string>{"a moved", "b moved"}));
    EXPECT_EQ(service->window(va), nullptr);
}

TEST_F(HeadlessViewServiceTest, DisplayDrawsDirtyViewsIntoTheHostImage) {
    RecordingDelegate a("a");
    Context* seen = nullptr;
    a.onDraw = [&](Context* ctx) {
        // The current context is set only while a view draws; after display it is null again, as
        // checked below.
        seen = service->currentContext();
        const double red[4] = {1, 0, 0, 1};
        ColorSpace* space = createDeviceRGBColorSpace();
        Color* colour = createColor(space, red);
        setFillColor(ctx, colour);
        fillRect(ctx, Rect{{0, 0}, {40, 10}}); // the view's top strip: views are y-down
        release(colour);
        release(space);
    };
    View* va = add(host, Rect{{100, 50}, {40, 40}}, &a);
    Image* image = service->display(host);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(a.draws, 1);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(service->currentContext(), nullptr);
    // The row length is in bytes, so it is divided by 4 to step through 32-bit pixels. Opaque red
    // reads as 0xFFFF0000: alpha in the top byte, then red, green and blue.
    auto pixel = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(
            imageData(image))[y * imageBytesPerRow(image) / 4 + x];
    };
    // The strip covers x 100 to 140 and y 50 to 60 of the host. The three points lie in the strip,
    // in the view below it, and one pixel left of the view.
    EXPECT_EQ(pixel(120, 55), 0xFFFF0000u);
    EXPECT_EQ(pixel(120, 65), 0u);
    EXPECT_EQ(pixel(99, 55), 0u);
    release(image);

    // With nothing marked dirty, display still hands out an image, which the caller releases, but
    // does not call the delegate.
    image = service->display(host);
    EXPECT_EQ(a.draws, 1); // nothing needed display
    release(image);
    service->setNeedsDisplay(va);
    image = service->display(host);
    EXPECT_EQ(a.draws, 2);
    release(image);
}

// A view draws through a context over the host's cairo context, clipped to the view's frame:
// shapes that overhang it, opaque or not, plain or through a kept coverage, and drawn again
// from what was kept, change no pixel outside the frame.
TEST_F(HeadlessViewServiceTest, ShapesOverhangingAViewStayInsideItsFrame) {
    // The frame spans x 60.5 to 110.5, so it touches 51 pixel columns, 60 to 110, the outer two
    // only by half.
    const Rect frame{{60.5, 30}, {50, 40}};
    const struct {
        const char* name;
        double alpha;
        bool ellipse;
    } cases[] = {{"opaque ellipse", 1, true},
                 {"translucent ellipse", 0.5, true},
                 {"opaque rectangle", 1, false}};
    for (const auto& c : cases) {
        RecordingDelegate a("a");
        a.onDraw = [&](Context* ctx) {
            const double rgba[4] = {0.2, 0.8, 0.4, c.alpha};
            ColorSpace* space = createDeviceRGBColorSpace();
            Color* colour = createColor(space, rgba);
            setFillColor(ctx, colour);
            // In view coordinates this reaches from (-30.3, -20.6) to (79.9, 59.5), past all four
            // sides of the 50 x 40 view. The ellipse in it also covers the view's corners.
            const Rect over{{-30.3, -20.6}, {110.2, 80.1}};
            if (c.ellipse) {
                Path* p = createPathWithEllipseInRect(over, nullptr);
                addPath(ctx, p);
                fillPath(ctx);
                release(p);
            } else {
                fillRect(ctx, over);
            }
            release(colour);
            release(space);
        };
        View* own = service->createHostView(Size{200, 100}); // pixels of its own
        View* va = add(own, frame, &a);
        for (int pass = 0; pass < 2; ++pass) { // made, then from what was kept
            service->setNeedsDisplay(va);
            Image* image = service->display(own);
            ASSERT_NE(image, nullptr);
            int outside = 0, inside = 0;
            for (int y = 0; y < imageHeight(image); ++y) {
                for (int x = 0; x < imageWidth(image); ++x) {
                    const std::uint32_t p = static_cast<const std::uint32_t*>(
                        imageData(image))[y * imageBytesPerRow(image) / 4 + x];
                    // Half-covered edge columns count as inside, hence 60 to 110 rather than 61 to
                    // 109.
                    const bool in = x >= 60 && x < 111 && y >= 30 && y < 70;
                    (in ? inside : outside) += p != 0;
                }
            }
            EXPECT_EQ(outside, 0) << c.name << ", pass " << pass;
            // A full frame gives up to 51 x 40 = 2040 pixels; asking for more than 1600 proves
            // that the clip did not swallow the shape.
            EXPECT_GT(inside, 40 * 40) << c.name << ", pass " << pass;
            release(image);
        }
        // The delegate dies at the end of each loop round, so its view goes first.
        service->release(va);
        service->release(own);
    }
}

TEST_F(HeadlessViewServiceTest, EventsGoWhereTheWindowWouldSendThem) {
    RecordingDelegate back("back", &log), front("front", &log);
    add(host, Rect{{0, 0}, {100, 100}}, &back);
    View* vf = add(host, Rect{{50, 0}, {100, 100}}, &front);
    log.clear();
    service->sendEvent(host, at(EventType::mouseDown, 60, 10)); // both overlap: front wins
    // The drag and the release lie over the back view, yet go to the front one, which took the
    // press. The wheel has no such tie and goes to the view under the pointer.
    service->sendEvent(host, at(EventType::mouseDragged, 10, 10));
    service->sendEvent(host, at(EventType::mouseUp, 10, 10));
    service->sendEvent(host, at(EventType::scrollWheel, 10, 10));
    EXPECT_EQ(log,
              (std::vector<std::string>{"front down", "front drag", "front up", "back wheel"}));
    // The drag keeps its window location; in the front view, which starts at x = 50, it is 10 - 50
    // = -40.
    EXPECT_DOUBLE_EQ(service->convertFromWindow(vf, front.events[1].locationInWindow).x, -40);

    log.clear();
    // Keys follow the first responder, not the location: (0, 0) lies over the back view, but the
    // front one gets the second key.
    Event key = at(EventType::keyDown, 0, 0);
    key.keyCode = kKeyReturn;
    service->sendEvent(host, key); // no first responder: the platform's default handling
    ASSERT_EQ(service->passedKeys().size(), 1u);
    EXPECT_TRUE(service->makeFirstResponder(service->window(host), vf));
    service->sendEvent(host, key);
    EXPECT_EQ(log, (std::vector<std::string>{"front become", "front key"}));
}

TEST_F(HeadlessViewServiceTest, FirstResponderChangesAskBothViews) {
    RecordingDelegate a("a", &log), b("b", &log), shy("shy", &log);
    shy.accepts = false;
    View* va = add(host, Rect{{0, 0}, {10, 10}}, &a);
    View* vb = add(host, Rect{{0, 0}, {10, 10}}, &b);
    View* vs = add(host, Rect{{0, 0}, {10, 10}}, &shy);
    // This view is never added to a window, so it cannot become first responder there.
    View* outside = service->createView(Rect{}, &a);
    Window* w = service->window(host);
    log.clear();
    EXPECT_TRUE(service->makeFirstResponder(w, va));
    EXPECT_TRUE(service->makeFirstResponder(w, vb));
    // A refusal leaves b in place, and b is not asked to resign: the log holds a single "b
    // resign", from the change to null.
    EXPECT_FALSE(service->makeFirstResponder(w, vs));
    EXPECT_FALSE(service->makeFirstResponder(w, outside));
    EXPECT_EQ(service->firstResponder(w), vb);
    EXPECT_TRUE(service->makeFirstResponder(w, nullptr));
    EXPECT_EQ(service->firstResponder(w), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a become", "a resign", "b become", "b resign"}));
    service->release(outside);
}

TEST_F(HeadlessViewServiceTest, NotificationsReachMatchingObserversUntilRemoved) {
    Window* w = service->window(host);
    View* other = service->createHostView(Size{10, 10});
    int mine = 0, any = 0, active = 0;
    // An observer given a window hears only posts about that window; one given null hears posts
    // about any.
    ObserverToken* t1 = service->addObserver(Notification::windowDidResignKey, w, [&] { ++mine; });
    // Declared before the call so that the callback can capture it by reference; it is set by the
    // time anything is posted.
    ObserverToken* t2 = nullptr;
    t2 = service->addObserver(Notification::windowDidResignKey, nullptr, [&] {
        ++any;
        service->removeObserver(t2); // removing itself while it runs
    });
    service->addObserver(Notification::applicationDidResignActive, nullptr, [&] { ++active; });
    // Only the observer for any window matches this post, and it removes itself. The next post
    // therefore reaches just the first observer, and the last post, after that one is removed too,
    // reaches neither.
    service->postNotification(Notification::windowDidResignKey, service->window(other));
    service->postNotification(Notification::windowDidResignKey, w);
    service->postNotification(Notification::applicationDidResignActive, nullptr);
    service->removeObserver(t1);
    service->postNotification(Notification::windowDidResignKey, w);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(any, 1);
    EXPECT_EQ(active, 1);
}

TEST_F(HeadlessViewServiceTest, RepeatingTimersFireAsTheClockAdvances) {
    std::vector<std::pair<char, double>> ticks;
    Timer* fast = service->scheduleRepeatingTimer(0.04, [&] {
        ticks.push_back({'f', service->clock()});
    });
    Timer* slow = nullptr;
    slow = service->scheduleRepeatingTimer(0.1, [&] {
        ticks.push_back({'s', service->clock()});
        service->invalidate(slow); // stops itself from inside its own tick
    });
    // The fast timer is due at 0.04, 0.08, 0.12, 0.16, 0.20 and 0.24, the slow one once at 0.1,
    // which makes seven ticks in order of due time. During a tick the clock shows that tick's due
    // time, not the end of the advance.
    service->advanceClock(0.25);
    ASSERT_EQ(ticks.size(), 7u);
    const char order[] = {'f', 'f', 's', 'f', 'f', 'f', 'f'};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i].first, order[i]) << i;
    EXPECT_NEAR(ticks[2].second, 0.1, 1e-12);
    EXPECT_NEAR(ticks[6].second, 0.24, 1e-12);
    service->invalidate(fast);
    service->advanceClock(1);
    EXPECT_EQ(ticks.size(), 7u);
    Timer* zero = service->scheduleRepeatingTimer(0, [&] { ticks.push_back({'z', 0}); });
    // A zero interval is raised to a millisecond: 2.5 ms hold two ticks, 7 + 2 = 9. Stopping
    // between two ticks keeps rounding from changing the count.
    service->advanceClock(0.0025);
    EXPECT_EQ(ticks.size(), 9u); // at least a millisecond apart
    service->invalidate(zero);
}

TEST_F(HeadlessViewServiceTest, MenusAreAnsweredByTheChooser) {
    RecordingDelegate a("a");
    View* va = add(host, Rect{{0, 0}, {10, 10}}, &a);
    Menu* menu = service->createMenu();
    service->addMenuItem(menu, u"Alpha", 3, true);
    service->addMenuItem(menu, u"Beta", 5, false);
    std::int64_t tag = 0;
    EXPECT_FALSE(service->popUpMenu(menu, Point{1, 1}, va, &tag)); // no chooser: dismissed
    std::vector<HeadlessViewService::MenuItem> shown;
    // The chooser returns an index into the items, not a tag: 1 picks Beta, whose tag 5 is what
    // popUpMenu hands back. A negative index dismisses the menu.
    service->setMenuChooser([&](const auto& items, Point) {
        shown = items;
        return 1;
    });
    EXPECT_TRUE(service->popUpMenu(menu, Point{1, 1}, va, &tag));
    EXPECT_EQ(tag, 5);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, u"Alpha");
    EXPECT_TRUE(shown[0].checked);
    EXPECT_FALSE(shown[1].checked);
    service->setMenuChooser([](const auto&, Point) { return -1; });
    EXPECT_FALSE(service->popUpMenu(menu, Point{1, 1}, va, &tag));
    service->release(menu);
}

TEST(ViewServiceThreadTest, MainThreadIsTheThreadThatMadeTheService) {
    auto service = HeadlessViewService::create();
    EXPECT_TRUE(service->isMainThread());
    bool other = true;
    // Joining before the read makes the plain bool free of a data race. It starts as true, so the
    // thread must really have written false.
    std::thread([&] { other = service->isMainThread(); }).join();
    EXPECT_FALSE(other);

    // A host whose UI runs on a thread of its own: that thread is the service's main thread.
    std::unique_ptr<HeadlessViewService> hosted;
    bool onItsThread = false;
    // The service outlives the thread that made it, and the test's own thread does not become its
    // main thread.
    std::thread([&] {
        hosted = HeadlessViewService::create();
        onItsThread = hosted->isMainThread();
    }).join();
    EXPECT_TRUE(onItsThread);
    EXPECT_FALSE(hosted->isMainThread());
}

} // namespace
