#pragma once

#include "ViewTree.h"
#include "zel/platform/RunLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zel::platform {

class X11Timers;

// A repeating timer on the host's run loop, also the run loop's handler for it. An invalidated
// timer leaves the run loop when the callouts it was stopped in have ended; the record itself
// lives on until a call from outside every callout, since a host may still hold it in the list
// it is working through.
struct X11Timer final : Timer, TimerHandler {
    using Clock = std::chrono::steady_clock;
    X11Timers* owner = nullptr;
    std::function<void()> action;
    std::chrono::milliseconds interval{1};
    Clock::time_point due; // when the next tick is expected, for a popup menu's loop
    bool dead = false;
    bool registered = false;
    void onTimer() override;
};

// The view service's timers: registered with the host's run loop, ticked through `tick`,
// invalidated, taken off the run loop and freed in the steps the callouts allow. Those that are
// due when the run loop is held up (a popup menu's loop) can be found here.
class X11Timers {
public:
    X11Timers(RunLoop& runLoop, std::function<void(X11Timer&)> tick)
        : runLoop_(runLoop), tick_(std::move(tick)) {}
    ~X11Timers();
    X11Timers(const X11Timers&) = delete;
    X11Timers& operator=(const X11Timers&) = delete;

    // A timer that runs `action` every `intervalSeconds` (at least a millisecond); null when
    // the run loop refuses it.
    X11Timer* schedule(double intervalSeconds, std::function<void()> action);
    // Stops `timer` at once; it leaves the run loop with unregisterInvalidated.
    void invalidate(Timer* timer);
    void unregisterInvalidated();
    // Frees the invalidated records: only from outside every callout.
    void freeInvalidated();
    // The live timers due by `now`, each now due again an interval later.
    std::vector<X11Timer*> takeDue(X11Timer::Clock::time_point now);
    // How long until the next live timer is due, at most `longest`; never negative.
    std::chrono::milliseconds untilNext(std::chrono::milliseconds longest) const;

    void tick(X11Timer& timer) { tick_(timer); }

private:
    RunLoop& runLoop_;
    std::function<void(X11Timer&)> tick_;
    std::vector<std::unique_ptr<X11Timer>> timers_;
};

} // namespace zel::platform
