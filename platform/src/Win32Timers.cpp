/*
 * Runs repeating timers from the service window's WM_TIMER messages, which reach tick().
 * Invalidating marks a record dead, and erasing waits until no callout runs, so an action may stop
 * its own timer.
 */
#include "Win32Backend.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

Timer* Win32Backend::scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) {
    collectGarbage();
    const double ms = std::isfinite(intervalSeconds) ? intervalSeconds * 1000 : 1;
    // 0.016 s gives 16 ms; 0.0004 s rounds to 0 and is raised to 1.
    const auto interval = static_cast<UINT>(std::clamp(std::llround(ms), 1LL, 1LL << 31));
    auto timer = std::make_unique<Win32Timer>();
    timer->id = nextTimerId_++;
    timer->action = std::move(action);
    if (!SetTimer(serviceWindow_, timer->id, interval, nullptr))
        return nullptr;
    timers_.push_back(std::move(timer));
    return timers_.back().get();
}

// Stopped at once (the system drops its pending ticks); the record goes once no callout
// holds it.
void Win32Backend::invalidate(Timer* timer) {
    for (auto& t : timers_)
        if (t.get() == timer && !t->dead) {
            t->dead = true;
            t->action = nullptr;
            KillTimer(serviceWindow_, t->id);
        }
    collectGarbage();
}

void Win32Backend::tick(UINT_PTR id) {
    for (auto& t : timers_)
        if (t->id == id) {
            // The scope keeps the record alive through its action. The action may also schedule a
            // timer and reallocate timers_, so the raw pointer is passed on and the loop ends
            // right after the call.
            CalloutScope scope(*this);
            runTimer(t.get());
            return;
        }
}

void Win32Backend::runTimer(Win32Timer* timer) {
    if (!timer->dead && timer->action) {
        auto action = timer->action; // it may invalidate its own timer
        action();
    }
    paintDirty();
}

void Win32Backend::collectGarbage() {
    if (!inCallout())
        dropDeadTimers();
}

void Win32Backend::dropDeadTimers() {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
        timers_.end());
}

} // namespace zel::platform
