/*
 * Checks timers, mouse capture and keyboard focus by what the windows are sent and what the calls
 * return. Time moves only when a test calls advanceClock, so tick counts are exact. The fixture
 * records into messages and log, which tests clear between steps, and onMessage lets a test look
 * at state while a message is being delivered.
 */
#include "WindowFixture.h"

using namespace zel::platform;

namespace {

using Strings = std::vector<std::string>;

std::vector<WPARAM> timerIds(const std::vector<Message>& messages) {
    std::vector<WPARAM> ids;
    for (const Message& m : messages)
        if (m.message == WM_TIMER)
            ids.push_back(m.wParam);
    return ids;
}

TEST_F(WindowTest, ATimerRepeatsAndANewOneReplacesItWhateverTheId) {
    ZelWindow* w = make("W");
    EXPECT_EQ(SetTimer(w, 1, 40, nullptr), 1u);
    // 200 ms at an interval of 40 ms gives five ticks.
    service->advanceClock(0.2);
    EXPECT_EQ(timerIds(received(w)), std::vector<WPARAM>(5, 1));
    for (const Message& m : received(w)) {
        if (m.message == WM_TIMER) {
            EXPECT_EQ(m.lParam, 0);
        }
    }

    messages.clear();
    // A window has one timer, so a new id replaces the old timer instead of adding to it: 250 ms
    // at 100 ms gives two ticks of id 2 and none of id 1.
    EXPECT_EQ(SetTimer(w, 2, 100, nullptr), 2u);
    service->advanceClock(0.25);
    EXPECT_EQ(timerIds(received(w)), (std::vector<WPARAM>{2, 2}));

    messages.clear();
    // The id is ignored here too: 7 was never set, yet the running timer 2 stops.
    EXPECT_EQ(KillTimer(w, 7), 1);
    service->advanceClock(1);
    EXPECT_TRUE(timerIds(received(w)).empty());
    EXPECT_EQ(KillTimer(w, 1), 1);
    EXPECT_EQ(KillTimer(nullptr, 1), 1);

    SetTimer(w, 3, 0, nullptr); // the shortest interval there is: 1 ms here
    service->advanceClock(0.01);
    EXPECT_EQ(timerIds(received(w)).size(), 10u);
    DestroyWindow(w);
    // Cleared after DestroyWindow so that its own messages do not count; what remains shows that
    // destruction stopped the timer.
    messages.clear();
    service->advanceClock(1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, SetTimerWithoutALiveWindowStartsNothing) {
    ZelWindow* w = make("W");
    DestroyWindow(w);
    EXPECT_EQ(SetTimer(nullptr, 1, 10, nullptr), 0u);
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
    messages.clear();
    service->advanceClock(1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, CaptureMovesBetweenWindowsWithOneNoticeToTheLoser) {
    ZelWindow* a = make("A");
    ZelWindow* b = make("B");
    log.clear();
    // Starts as a non-null window, so the null expected later can only come from the handler.
    ZelWindow* duringNotice = a;
    onMessage = [&](const Message& m) {
        if (m.message == WM_CAPTURECHANGED)
            duringNotice = GetCapture();
    };
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    // Capture is already empty when the loser is told; the new owner is not visible yet.
    EXPECT_EQ(duringNotice, nullptr);
    // Capturing again with the current owner sends no notice.
    EXPECT_EQ(SetCapture(b), b);
    EXPECT_EQ(log, Strings{"A WM_CAPTURECHANGED"});
    EXPECT_EQ(GetCapture(), b);

    log.clear();
    EXPECT_EQ(ReleaseCapture(), 1);
    // Releasing with nothing captured still returns 1, and adds nothing to the log.
    EXPECT_EQ(ReleaseCapture(), 1);
    EXPECT_EQ(log, Strings{"B WM_CAPTURECHANGED"});
    SetCapture(a);
    log.clear();
    EXPECT_EQ(SetCapture(nullptr), a);
    EXPECT_EQ(log, Strings{"A WM_CAPTURECHANGED"});
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, FocusFollowsThePlatformsFirstResponder) {
    ZelWindow* a = make("A");
    ZelWindow* b = make("B");
    log.clear();
    EXPECT_EQ(SetFocus(nullptr), nullptr); // nothing focused: nothing happens
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    // Focus is the platform's own state: the first responder is the view of the focused window.
    EXPECT_EQ(service->firstResponder(service->window(host)), viewOf(b));
    EXPECT_EQ(SetFocus(nullptr), b);
    EXPECT_EQ(GetFocus(), nullptr);
    // The old window loses focus before the new one gains it.
    EXPECT_EQ(log, (Strings{"A WM_SETFOCUS", "A WM_KILLFOCUS", "B WM_SETFOCUS", "B WM_KILLFOCUS"}));

    // Destroying the focused window resigns it before WM_DESTROY.
    SetFocus(a);
    log.clear();
    DestroyWindow(a);
    EXPECT_EQ(log, (Strings{"A WM_KILLFOCUS", "A WM_DESTROY", "A WM_NCDESTROY"}));
    EXPECT_EQ(GetFocus(), nullptr);

    // Out of its platform window a view cannot become first responder: nothing changes.
    service->takeOutOfWindow(host);
    log.clear();
    EXPECT_EQ(SetFocus(b), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(logOf(WM_SETFOCUS), Strings{});
}

} // namespace
