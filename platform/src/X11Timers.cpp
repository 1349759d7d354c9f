/*
 * Keeps the repeating timers' records and their registration with the host's run loop. A tick goes
 * from the run loop through onTimer to the owner's callback, while takeDue and untilNext let a
 * nested loop find due timers by the clock. Stopping takes three steps, in this order: invalidate,
 * unregisterInvalidated, freeInvalidated. Freeing a record that is still registered would leave
 * the run loop with a dangling handler.
 */
#include "X11Timers.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

void X11Timer::onTimer() {
    owner->tick(*this);
}

X11Timers::~X11Timers() {
    for (auto& t : timers_)
        if (t->registered)
            runLoop_.unregisterTimer(t.get());
}

X11Timer* X11Timers::schedule(double intervalSeconds, std::function<void()> action) {
    auto timer = std::make_unique<X11Timer>();
    timer->owner = this;
    timer->action = std::move(action);
    const double ms = std::isfinite(intervalSeconds) ? intervalSeconds * 1000 : 1;
    // 0.016 seconds gives 16 ms; 0.0002 rounds to 0 and is raised to 1. An infinite or NaN
    // interval also becomes 1 ms.
    const auto interval = static_cast<std::uint64_t>(std::clamp(std::llround(ms), 1LL, 1LL << 31));
    timer->interval = std::chrono::milliseconds(interval);
    timer->due = X11Timer::Clock::now() + timer->interval;
    // On refusal the record has not joined the list yet, so it is simply destroyed here.
    if (!runLoop_.registerTimer(timer.get(), interval))
        return nullptr;
    timer->registered = true;
    timers_.push_back(std::move(timer));
    return timers_.back().get();
}

void X11Timers::invalidate(Timer* timer) {
    for (auto& t : timers_)
        if (t.get() == timer) {
            t->dead = true;
            t->action = nullptr;
        }
}

void X11Timers::unregisterInvalidated() {
    for (auto& t : timers_)
        if (t->dead && t->registered) {
            runLoop_.unregisterTimer(t.get());
            t->registered = false;
        }
}

void X11Timers::freeInvalidated() {
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
        timers_.end());
}

std::vector<X11Timer*> X11Timers::takeDue(X11Timer::Clock::time_point now) {
    std::vector<X11Timer*> due;
    for (auto& t : timers_)
        if (!t->dead && t->due <= now) {
            // Counted from now, not from the missed time: a 100 ms timer found 350 ms late is
            // returned once, not three times.
            t->due = now + t->interval;
            due.push_back(t.get());
        }
    return due;
}

std::chrono::milliseconds X11Timers::untilNext(std::chrono::milliseconds longest) const {
    const X11Timer::Clock::time_point now = X11Timer::Clock::now();
    auto wait = longest;
    // Rounded up, so 0.4 ms left gives a wait of 1 ms. Rounding down would give 0 and make the
    // caller spin until the timer was due.
    for (const auto& t : timers_)
        if (!t->dead)
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(t->due - now));
    return std::max(wait, std::chrono::milliseconds(0));
}

} // namespace zel::platform
