#include "X11Backend.h"

namespace zel::platform {

void X11Timer::onTimer() {
    owner->tick(this);
}

Timer* X11Backend::scheduleRepeatingTimer(double intervalSeconds, std::function<void()> action) {
    collectGarbage();
    auto timer = std::make_unique<X11Timer>();
    timer->owner = this;
    timer->action = std::move(action);
    const double ms = std::isfinite(intervalSeconds) ? intervalSeconds * 1000 : 1;
    const auto interval = static_cast<std::uint64_t>(std::clamp(std::llround(ms), 1LL, 1LL << 31));
    timer->interval = std::chrono::milliseconds(interval);
    timer->due = X11Timer::Clock::now() + timer->interval;
    if (!runLoop_->registerTimer(timer.get(), interval))
        return nullptr;
    timer->registered = true;
    timers_.push_back(std::move(timer));
    return timers_.back().get();
}

void X11Backend::invalidate(Timer* timer) {
    for (auto& t : timers_)
        if (t.get() == timer) {
            t->dead = true;
            t->action = nullptr;
        }
    collectGarbage();
}

void X11Backend::tick(X11Timer* timer) {
    if (timer->dead)
        return;
    timer->due = X11Timer::Clock::now() + timer->interval;
    CalloutScope scope(*this);
    dispatchEvents(); // hosts that never signal the descriptor still get events handled
    runTimer(timer);
}

void X11Backend::runTimer(X11Timer* timer) {
    if (!timer->dead && timer->action) {
        auto action = timer->action; // it may invalidate its own timer
        action();
    }
    paintDirty();
    x_->flush();
}

// For a popup menu's loop, which holds the host's run loop up meanwhile.
void X11Backend::runDueTimers() {
    const X11Timer::Clock::time_point now = X11Timer::Clock::now();
    std::vector<X11Timer*> due;
    for (auto& t : timers_)
        if (!t->dead && t->due <= now)
            due.push_back(t.get());
    for (X11Timer* t : due) {
        t->due = now + t->interval;
        runTimer(t); // records are not freed while a callout runs
    }
}

void X11Backend::unregisterInvalidatedTimers() {
    for (auto& t : timers_)
        if (t->dead && t->registered) {
            runLoop_->unregisterTimer(t.get());
            t->registered = false;
        }
}

// From outside every callout: nothing holds an invalidated timer any more.
void X11Backend::collectGarbage() {
    if (inCallout())
        return;
    unregisterInvalidatedTimers();
    updateEventSources();
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->dead; }),
        timers_.end());
}

} // namespace zel::platform
