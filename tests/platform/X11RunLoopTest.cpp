// How the X11 backend lives with a host's run loop: what it keeps registered, when it lets
// go, and hosts that never report the connection's descriptor.
#include "X11Fixture.h"

#include <gtest/gtest.h>

using namespace zel::platform;

namespace {

class X11RunLoopTest : public X11ServiceTest {};

TEST_F(X11RunLoopTest, ATimerStoppedInItsTickLeavesTheRunLoopWhenTheTickReturns) {
    const std::size_t before = loop.timerCount();
    int ticks = 0;
    std::size_t registeredDuringTick = 0;
    Timer* timer = nullptr;
    timer = service->scheduleRepeatingTimer(60, [&] {
        ++ticks;
        service->invalidate(timer);
        registeredDuringTick = loop.timerCount();
    });
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(loop.timerCount(), before + 1);
    loop.fireAllTimers(); // the backend's own timer first, then this one
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(registeredDuringTick, before + 1); // not taken out from under the host's call
    EXPECT_EQ(loop.timerCount(), before);        // but right after it, with no further call
}

TEST_F(X11RunLoopTest, ATimerStoppedByAnotherInTheSameRoundDoesNotRun) {
    const std::size_t before = loop.timerCount();
    int victimTicks = 0;
    Timer* victim = nullptr;
    Timer* stopper = nullptr;
    stopper = service->scheduleRepeatingTimer(60, [&] {
        service->invalidate(victim);
        service->invalidate(stopper);
    });
    victim = service->scheduleRepeatingTimer(60, [&] { ++victimTicks; });
    // The host's list still holds `victim` when `stopper` has stopped it: the call must
    // find a live record that does nothing.
    loop.fireAllTimers();
    EXPECT_EQ(victimTicks, 0);
    EXPECT_EQ(loop.timerCount(), before);
}

TEST_F(X11RunLoopTest, ClosingTheLastWindowInATickLeavesTheRunLoopAfterIt) {
    Timer* timer = nullptr;
    std::size_t handlersDuringTick = 0;
    timer = service->scheduleRepeatingTimer(60, [&] {
        service->invalidate(timer);
        service->release(view);
        service->release(hostView);
        view = hostView = nullptr;
        handlersDuringTick = loop.handlerCount();
    });
    loop.fireAllTimers();
    EXPECT_EQ(handlersDuringTick, 1u);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// A host that never reports the descriptor: only the backend's own timer gets events
// handled (the first draw that SetUp waits for already came that way).
class X11SilentHostTest : public X11ServiceTest {
protected:
    X11SilentHostTest() { loop.ignoreDescriptors(); }
};

TEST_F(X11SilentHostTest, EventsAreHandledWhileAWindowExists) {
    EXPECT_EQ(loop.timerCount(), 1u);
    moveTo(40, 30);
    click();
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(log, (std::vector<std::string>{"view moved", "view down", "view up"}));

    service->release(view);
    view = nullptr;
    EXPECT_EQ(loop.timerCount(), 1u); // the host's view is still there
    service->release(hostView);
    hostView = nullptr;
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.handlerCount(), 0u);

    hostView = service->createHostView(hostWindow);
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(loop.handlerCount(), 1u);
}

} // namespace
